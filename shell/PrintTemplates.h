#pragma once
// The own print templates of one document kind, for windows outside the document output (the settings window's
// templates page): their names and the template editor run on a sample print order. The document output
// implements it and app/ installs it (shell/Services.h).
#include <cstdint>
#include <string>
#include <vector>

struct TTemplateChoices {
    std::vector<std::string> names;
    std::vector<std::int32_t> ids; // the template record of each name, 0 for the standard template
};

class IPrintTemplates
{
public:
    virtual ~IPrintTemplates() = default;
    virtual TTemplateChoices TemplatesOf(std::uint8_t recordKind, int documentKind) = 0;
    // Makes a print order of the record and document kind with sample records (overview: the handover protocol's
    // output, else the single receipt's) and runs the template editor on the template, titled with caption.
    virtual void EditTemplate(std::uint8_t recordKind, int documentKind, std::int32_t templateId,
                              const std::string& caption) = 0;
};
