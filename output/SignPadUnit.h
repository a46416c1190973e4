#pragma once
// Signing a receipt PDF on a signature pad through the pad maker's own signing program. The program does not drive
// pads itself: it starts StepOver, Wacom sign pro, signotec signoSign/2 or pDoc Signer with the PDF (StepOver with a
// signature-set file, Wacom sign pro with a job file written here) and does not wait for it.
//
// The programs' paths come from the program settings file only (never from a data folder's settings or the
// database, which other users can change): a path counts when it is absolute and names an existing executable
// file. Each program is started from an argument vector, never through a shell.
#include <string>
#include <string_view>

// The program choice handed to SigningProgramFlags: every installed program, by priority.
constexpr int SigningProgramChoice = 1;

// Detection bits.
constexpr int kSignBitWacom = 4;
constexpr int kSignBitStepOver = 8;
constexpr int kSignBitSignotec = 16;
constexpr int kSignBitPDocSigner = 32;

// The program settings naming each signing program's file.
constexpr std::string_view kStepOverSetting = "SignStepOver";
constexpr std::string_view kWacomSetting = "SignWacom";
constexpr std::string_view kSignotecSetting = "SignSignotec";
constexpr std::string_view kPDocSignerSetting = "SignPDocSigner";

// 0: 0; 2 Wacom sign pro, 3 StepOver, 4 signotec, 5 pDoc Signer: that program's bit when it is found; any other
// choice: the bits of every program found.
int SigningProgramFlags(int choice);
int DetectSigningPrograms();
bool SigningProgramAvailable();

// Starts the first program found by priority (StepOver with the set name and the auto-start flag, else Wacom sign
// pro, else signotec, else pDoc Signer); false when none is found, the PDF path is empty or the start failed.
bool SignPdfWithPad(const std::string& pdfPath, std::string_view signatureSet, bool autoStart);

// "-pdf=<pdf>", and with a signature-set file "-sss=<file>" and "-autosave", and with autoStart "-autostartsig".
// The set file lies in "<documents>/StepOver/SignatureSets/": "Clavora <set>.sss" when there, else "Clavora.sss"
// (written from "System/StepOver.sss" when missing); without that folder no set file is passed.
bool SignWithStepOver(const std::string& pdfPath, std::string_view signatureSet, bool autoStart);
// Writes the job file "Clavora.json" into "Wacom" of the user's data folder and starts the program with "-apiFile"
// and the job file; the signed copy is the PDF path with ".out.pdf" appended.
bool SignWithWacom(const std::string& pdfPath);
bool SignWithSignotec(const std::string& pdfPath);
bool SignWithPDocSigner(const std::string& pdfPath);

// Copies "System/StepOver.sss" of the program folder (else of the packed system files) to the target, making its
// folder; false when neither exists or the write fails.
bool WriteDefaultSignatureSet(const std::string& targetPath);

// The Wacom sign pro job text for a PDF path: UTF-8 without byte-order mark, CR LF, no final line end.
std::string WacomJobText(std::string_view pdfPath);
// JSON string escaping byte by byte: \b \t \n \f \r, \" and \\, other bytes below 32 as \u00XX; the rest stays.
std::string JsonEscape(std::string_view text);

// The program paths are looked up once and kept; this forgets them (tests, and a change of settings).
void resetSigningPrograms();
