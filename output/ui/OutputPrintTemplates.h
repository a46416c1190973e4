#pragma once
// The document output's own print templates for windows of other folders (shell/PrintTemplates.h): the templates of
// a document kind and the template editor run on a sample print order.
#include "shell/PrintTemplates.h"

class TOutputPrintTemplates : public IPrintTemplates
{
public:
    TTemplateChoices TemplatesOf(std::uint8_t recordKind, int documentKind) override;
    void EditTemplate(std::uint8_t recordKind, int documentKind, std::int32_t templateId,
                      const std::string& caption) override;
};
// The one the program uses (app/ installs it).
TOutputPrintTemplates& printTemplatesService();
