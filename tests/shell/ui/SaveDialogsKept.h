#pragma once
// A test that opens the export or the PDF save dialog starts as their first use in the run and leaves what they
// remember (folder, file type, name) as it found it: the next test would otherwise be proposed this test's names.
#include "shell/ui/ModalHelpers.h"

#include <utility>

class TSaveDialogsKept
{
public:
    TSaveDialogsKept() : m_export(std::exchange(exportDialogMemory(), {})), m_pdf(std::exchange(pdfDialogMemory(), {}))
    {
    }
    ~TSaveDialogsKept()
    {
        exportDialogMemory() = m_export;
        pdfDialogMemory() = m_pdf;
    }
    TSaveDialogsKept(const TSaveDialogsKept&) = delete;
    TSaveDialogsKept& operator=(const TSaveDialogsKept&) = delete;

private:
    TFileDialogMemory m_export;
    TFileDialogMemory m_pdf;
};
