#pragma once
// Locking plans that outside planning programs export as XML, in two dialects told apart by the root element
// ("ExportByKeyPlanner"; "Portier", also written "portier"): cylinders with their counts, doors and rooms, keys
// with their counts, and which key locks which cylinders. A check pass runs before the import pass, each under the
// write access and the lock of the whole database; counts collect in "imptotal" and become stock at the end.
//
// The file comes from outside: it is read by the store's XML reader, which expands only the predefined entities
// and character references, never reads a document type and stops building at kXmlMaxDepth.
#include <string>

class TOlvarXmlFile;
class TOlvarXmlNode;

enum TXmlDialect : int {
    kXmlDialectUnknown = 1,
    kXmlDialectPortierLower = 2, // root "portier"
    kXmlDialectPortier = 3,      // root "Portier"
    kXmlDialectKeyPlanner = 4,   // root "ExportByKeyPlanner"
};

// The element names of one dialect; an empty name stands for an element the dialect lacks.
struct TNodeNamesRec {
    std::string root;
    std::string cylinders;
    std::string cylinder;
    std::string position;
    std::string cylinderName;
    std::string cylinderCount;
    std::string cylinderType;
    std::string outerLength;
    std::string innerLength;
    std::string cylinderKey;
    std::string door;
    std::string room;
    std::string keys;
    std::string key;
    std::string singleKey;
    std::string keyName;
    std::string keyCount;
    std::string locks;
    std::string lock;
    std::string lockKey;
    std::string lockCylinder;
    int keyType = 1;       // "kt" of the keys of the key element
    int singleKeyType = 0; // "kt" of the keys of the single-key element
    bool cylindersThroughKey = false;
};

int DetectXmlDialect(const TOlvarXmlNode* root);
// False for an unknown dialect.
bool SetNodeNames(TNodeNamesRec& names, int dialect);

// Text n of the XML import's table, translated, "#13#" turned into a line break.
std::string XmlText(int n);

// Reads and parses the plan: the bytes decoded by mark, declared character set or UTF-8, "<?xml" within the first
// 8 characters, and a well-formed element structure. False for anything else (the caller shows text 7 and the
// reason: the file, and for a damaged structure the line and what is wrong there).
[[nodiscard]] bool ReadXmlPlan(const std::string& fileName, TOlvarXmlFile& document, std::string* reason = nullptr);

// The menu entry: the open dialog, then ImportXmlPlanFile. False when cancelled.
bool ImportXmlFile();
// The whole import of that file with its messages; true when the check pass succeeded.
bool ImportXmlPlanFile(const std::string& fileName);
