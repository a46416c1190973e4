/*
 * Works on single elements of the tree: finding children, reading and changing text and
 * attributes, and making ids. Element names are compared as indexes into the document's name
 * table, so a look-up first turns the name into an index. Attributes stay raw in attributeText
 * until attributeList splits them into "name=value" lines; from then on getters and setters use
 * that list alone. Changes made through the methods set the document's modified flag, while
 * writing to the public fields does not.
 */
#include "store/XmlUnit.h"

#include "foundation/DateClock.h"
#include "foundation/TextChars.h"
#include "foundation/Utf16.h"
#include "foundation/WideSLUnit.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace
{

// The number an id stands for once its leading non-digits are dropped; -1 when the rest is not a 32-bit number.
std::int32_t idNumber(std::u16string_view id)
{
    std::size_t i = 0;
    while (i < id.size() && !(id[i] >= u'0' && id[i] <= u'9'))
        ++i;
    if (i == id.size())
        return -1;
    // The limit is tested after each digit, so the 64-bit value cannot overflow: "ds12" gives 12,
    // while "ds12a" and "2147483648" give -1.
    std::int64_t value = 0;
    for (; i < id.size(); ++i) {
        if (id[i] < u'0' || id[i] > u'9')
            return -1;
        value = value * 10 + (id[i] - u'0');
        if (value > INT32_MAX)
            return -1;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

TOlvarXmlNode::~TOlvarXmlNode()
{
    while (!children.empty())
        children.pop_back();
}

const std::u16string& TOlvarXmlNode::nodeNameW() const
{
    return document->nameAt(nameIndex);
}

std::string TOlvarXmlNode::nodeName() const
{
    return utf16ToUtf8(nodeNameW());
}

std::vector<TOlvarXmlNode*> TOlvarXmlNode::childrenNamed(std::string_view name) const
{
    std::vector<TOlvarXmlNode*> result;
    // An unknown name must return before the loop: its index -1 is also the value of a node that
    // has no name yet.
    const std::int32_t index = name.empty() ? -1 : document->findName(name);
    if (!name.empty() && index < 0)
        return result;
    for (const auto& child : children)
        if (name.empty() || child->nameIndex == index)
            result.push_back(child.get());
    return result;
}

TOlvarXmlNode* TOlvarXmlNode::firstChildNamed(std::string_view name) const
{
    // The empty name is handled before the name table is asked, because it means "any child" here
    // and not a name to find.
    if (name.empty())
        return children.empty() ? nullptr : children.front().get();
    const std::int32_t index = document->findName(name);
    if (index < 0)
        return nullptr;
    for (const auto& child : children)
        if (child->nameIndex == index)
            return child.get();
    return nullptr;
}

std::u16string TOlvarXmlNode::childTextW(std::string_view name) const
{
    const TOlvarXmlNode* child = firstChildNamed(name);
    return child ? child->text : std::u16string();
}

std::string TOlvarXmlNode::childText(std::string_view name) const
{
    return utf16ToUtf8(childTextW(name));
}

std::string TOlvarXmlNode::textUtf8() const
{
    return utf16ToUtf8(text);
}

void TOlvarXmlNode::setText(std::string_view utf8)
{
    text = utf8ToUtf16(utf8);
    markModified();
}

void TOlvarXmlNode::markModified()
{
    if (document)
        document->modified = true;
}

TWStringList& TOlvarXmlNode::attributeList()
{
    if (attributes)
        return *attributes;
    // The list is built once and kept, so a later change to attributeText is not seen unless
    // attributes is reset, as the parser does.
    attributes = std::make_unique<TWStringList>();
    // One extra blank at the end closes an unquoted value there.
    const std::u16string raw = attributeText + u' ';
    std::u16string name, value;
    bool inValue = false;
    char16_t quote = 0;
    bool afterEquals = false; // only blanks since the last "="
    auto close = [&] {
        std::u16string_view n = trimBlanks(name);
        // A name without "=" and value (usual in HTML) is dropped: the last word is the attribute's name.
        const std::size_t blank = n.find_last_of(u" \t\r\n");
        if (blank != std::u16string_view::npos)
            n = n.substr(blank + 1);
        // References are decoded after the splitting, so a "&quot;" inside a value cannot end it.
        // An empty value leaves no line, which makes it the same as a missing attribute.
        if (!n.empty() && !value.empty())
            attributes->addW(std::u16string(n) + u'=' + decodeXmlReferences(value));
        name.clear();
        value.clear();
        inValue = false;
        afterEquals = false;
    };
    // Text gathers in name until a value starts, at a quote or at the first non-blank after "=".
    // For "checked id = 5" name holds "checked id", the 5 opens an unquoted value, the added blank
    // closes it, and the line "id=5" results.
    for (char16_t c : raw) {
        if (inValue) {
            // A quoted value ends at the same kind of quote, so the other kind and blanks may
            // stand inside it; an unquoted one (quote 0) ends at a blank.
            if (quote ? c == quote : isBlankChar(c))
                close();
            else
                value += c;
            continue;
        }
        if (c == u'=') {
            afterEquals = true;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            inValue = true;
            quote = c;
            continue;
        }
        if (afterEquals && !isBlankChar(c)) {
            inValue = true;
            quote = 0;
            value += c;
            continue;
        }
        if (!isBlankChar(c))
            afterEquals = false;
        name += c;
    }
    return *attributes;
}

int TOlvarXmlNode::attributeIndex(std::u16string_view name)
{
    TWStringList& list = attributeList();
    for (int i = 0; i < list.GetCount(); ++i) {
        const std::u16string& line = list.getW(i);
        // The first "=" is the separator, so a value may contain more of them. For the same reason
        // setAttr refuses a name with "=" in it.
        const std::size_t eq = line.find(u'=');
        if (eq != std::u16string::npos && equalsIgnoringAsciiCase(std::u16string_view(line).substr(0, eq), name))
            return i;
    }
    return -1;
}

std::string TOlvarXmlNode::getAttr(std::string_view name)
{
    const int i = attributeIndex(utf8ToUtf16(name));
    if (i < 0)
        return {};
    // attributeIndex has built the list by now, so attributes can be used directly.
    const std::u16string& line = attributes->getW(i);
    return utf16ToUtf8(std::u16string_view(line).substr(line.find(u'=') + 1));
}

void TOlvarXmlNode::setAttr(std::string_view name, std::string_view value)
{
    const std::u16string wname = utf8ToUtf16(name);
    if (wname.empty() || wname.find(u'=') != std::u16string::npos)
        return;
    const int i = attributeIndex(wname);
    if (value.empty()) {
        if (i >= 0)
            attributes->Delete(i);
    } else {
        const std::u16string line = wname + u'=' + utf8ToUtf16(value);
        if (i >= 0) {
            // Replacing the line at the same index keeps the order of the attributes and the
            // object attached to the line.
            void* object = attributes->GetObject(i);
            attributes->Delete(i);
            attributes->insertW(i, line, object);
        } else {
            attributes->addW(line);
        }
    }
    markModified();
}

std::string TOlvarXmlNode::getAttrOrChild(std::string_view name)
{
    std::string value = getAttr(name);
    if (value.empty())
        value = childText(name);
    return value;
}

void TOlvarXmlNode::setChildText(std::string_view name, std::string_view value)
{
    // firstChildNamed would answer an empty name with the first child, whose text must not be
    // overwritten; such a call goes to setAttr, which ignores it.
    if (TOlvarXmlNode* child = firstChildNamed(name); child && !name.empty())
        child->setText(value);
    else
        setAttr(name, value);
}

TOlvarXmlNode* TOlvarXmlNode::findChildByAttr(std::string_view name, std::string_view attribute, std::string_view value)
{
    // A missing attribute reads as empty, so an empty value finds the first child without that
    // attribute.
    for (TOlvarXmlNode* child : childrenNamed(name))
        if (child->getAttr(attribute) == value)
            return child;
    return nullptr;
}

TOlvarXmlNode* TOlvarXmlNode::findOrAddChildByAttr(std::string_view name, std::string_view attribute,
                                                   std::string_view value)
{
    if (TOlvarXmlNode* found = findChildByAttr(name, attribute, value))
        return found;
    TOlvarXmlNode* child = addChild(name);
    if (child)
        child->setAttr(attribute, value);
    return child;
}

TOlvarXmlNode* TOlvarXmlNode::findById(std::string_view id)
{
    // By the same rule an empty id returns the first node that has no id, often this one.
    if (getAttr("id") == id)
        return this;
    for (const auto& child : children)
        if (TOlvarXmlNode* found = child->findById(id))
            return found;
    return nullptr;
}

std::int32_t TOlvarXmlNode::maxIdNumber()
{
    std::int32_t best = idNumber(utf8ToUtf16(getAttr("id")));
    for (const auto& child : children)
        best = std::max(best, child->maxIdNumber());
    return best;
}

std::string newXmlIdSuffix()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const TDateTime now = nowLocal();
    std::uint64_t bits = 0;
    std::memcpy(&bits, &now, sizeof bits);
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llX", static_cast<unsigned long long>(bits));
    // The halves change places: "0123456789ABCDEF" becomes "89ABCDEF01234567".
    const std::string hex(digits, 16);
    return hex.substr(8) + hex.substr(0, 8);
}

void TOlvarXmlNode::ensureId(std::string& id, std::string_view prefix)
{
    id = getAttrOrChild("id");
    if (!id.empty())
        return;
    std::string p(prefix);
    if (p.empty()) {
        const std::u16string& name = nodeNameW();
        p = name == u"Ds" ? "ds" : name == u"Table" ? "ta" : "id";
    }
    id = p + newXmlIdSuffix();
    setAttr("id", id);
}

void TOlvarXmlNode::collectNames(std::unique_ptr<TWStringList>& list)
{
    if (!list)
        list = std::make_unique<TWStringList>();
    auto addName = [&list](std::u16string_view name) {
        // Names already in a list passed in are not added again, so calls for several records can
        // build one combined list.
        if (!name.empty() && list->indexOfW(name) < 0)
            list->addW(name);
    };
    for (const auto& child : children)
        addName(child->nodeNameW());
    TWStringList& attrs = attributeList();
    for (int i = 0; i < attrs.GetCount(); ++i) {
        const std::u16string& line = attrs.getW(i);
        addName(std::u16string_view(line).substr(0, line.find(u'=')));
    }
}

void TOlvarXmlNode::moveUp()
{
    if (!parent)
        return;
    auto& siblings = parent->children;
    // Starting at 1 leaves a first child where it is, without marking the document as modified.
    // Only the owning pointers are swapped, so node addresses stay valid.
    for (std::size_t i = 1; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) {
            std::swap(siblings[i - 1], siblings[i]);
            markModified();
            return;
        }
    }
}
