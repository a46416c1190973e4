/*
 * Turns declaration text into a list of property values: the text is cut at semicolons, a part at
 * its first colon, and the name is looked up as a property id before anything is stored. The list
 * owns its items, and each item points back to the list that holds it. Values are stored as text,
 * and lengths are parsed from their tokens on demand.
 */
#include "render/CssNamedValues.h"

#include "foundation/ErrorUnit.h"
#include "foundation/TextChars.h"

TNamedValue::TNamedValue(TNamedValues* owner, std::int32_t id, std::string_view name)
    : m_owner(owner), m_propertyId(id), m_name(trimBlanks(name))
{
}

void TNamedValue::setValue(std::string_view text)
{
    m_value = std::string(trimBlanks(text));
    // The old tokens must go first, since a new value of one token leaves the list empty.
    m_tokens.clear();
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < m_value.size()) {
        while (i < m_value.size() && isBlankChar(m_value[i]))
            ++i;
        const std::size_t start = i;
        while (i < m_value.size() && !isBlankChar(m_value[i]))
            ++i;
        if (i > start)
            parts.emplace_back(m_value.substr(start, i - start));
    }
    // "1px  solid red" keeps three tokens; "red" keeps none, and token(0) then answers from
    // m_value.
    if (parts.size() >= 2)
        m_tokens = std::move(parts);
}

int TNamedValue::tokenCount() const
{
    if (!m_tokens.empty())
        return static_cast<int>(m_tokens.size());
    return m_value.empty() ? 0 : 1;
}

std::string TNamedValue::token(int i) const
{
    if (m_tokens.empty())
        return i == 0 ? m_value : std::string();
    if (i < 0 || i >= static_cast<int>(m_tokens.size()))
        return {};
    return m_tokens[static_cast<std::size_t>(i)];
}

bool TNamedValue::tokenAsLength(int i, float& number, std::int32_t& unit) const
{
    return parseLength(token(i), number, unit);
}

bool TNamedValue::tokenToDevice(int i, const TLengthContext* context, float& device) const
{
    float number = 0;
    std::int32_t unit = unitNone;
    // The conversion runs only after the token has parsed as a length, so number and unit are set
    // by then.
    return tokenAsLength(i, number, unit) && lengthToDevice(number, unit, context, device);
}

TNamedValues::TNamedValues(TErrorList* errors) : m_errors(errors) {}

TNamedValues::~TNamedValues() = default;

bool checkErrorTracker(TErrorList* errors, std::string_view where)
{
    if (errors)
        return true;
    // There is no list to add to, so the report goes out with a null one. Callers here ignore the
    // result and parse on.
    addError(nullptr, Status::ErrorTrackerMissing,
             errorText(Status::ErrorTrackerMissing) + " in " + std::string(where));
    return false;
}

void TNamedValues::addNamedValues(std::string_view text, bool replace)
{
    checkErrorTracker(m_errors, "TNamedValues.addNamedValues()");
    addParts(text, replace);
}

void TNamedValues::addParts(std::string_view text, bool replace)
{
    while (!text.empty()) {
        const std::size_t semicolon = text.find(';');
        // Without a further semicolon the length is npos and the rest of the text is taken. In
        // "a:1;;b:2" the empty middle part has no name and adds nothing.
        addDeclaration(text.substr(0, semicolon), replace);
        if (semicolon == std::string_view::npos)
            break;
        text.remove_prefix(semicolon + 1);
    }
}

TNamedValue* TNamedValues::addDeclaration(std::string_view text, bool replace)
{
    std::string_view t = trimBlanks(text);
    // A caller that passes a single declaration may leave its semicolon on; addParts has already
    // cut it off.
    while (!t.empty() && (static_cast<unsigned char>(t.back()) < 32 || t.back() == ';'))
        t.remove_suffix(1);
    // Later colons stay in the value. With no colon the whole text is the name, and a known name
    // is stored with an empty value.
    const std::size_t colon = t.find(':');
    const std::string_view name = trimBlanks(t.substr(0, colon));
    if (name.empty())
        return nullptr;
    const std::int32_t id = propertyId(name);
    if (id == cssUnknown) {
        addError(m_errors, Status::UnknownStyle, "Unknown style: " + std::string(name));
        return nullptr;
    }
    const std::string_view value = colon == std::string_view::npos ? std::string_view() : t.substr(colon + 1);
    // The existing item keeps its place and its name as first written. Without replace, duplicates
    // stand side by side in order.
    if (replace)
        if (TNamedValue* existing = findById(id)) {
            existing->setValue(value);
            return existing;
        }
    m_items.push_back(std::make_unique<TNamedValue>(this, id, name));
    m_items.back()->setValue(value);
    return m_items.back().get();
}

TNamedValue* TNamedValues::findById(std::int32_t id) const
{
    for (const auto& v : m_items)
        if (v->propertyId() == id)
            return v.get();
    return nullptr;
}

// The target must be another list, because appending to the one being walked would invalidate the
// loop. Copies go to the end, so findById() on the target still prefers what it held before.
void TNamedValues::appendCopiesTo(TNamedValues& target) const
{
    for (const auto& v : m_items) {
        // The copy is built with the target as its owner; value and tokens are taken over without
        // splitting again.
        auto copy = std::make_unique<TNamedValue>(&target, v->m_propertyId, v->m_name);
        copy->m_value = v->m_value;
        copy->m_tokens = v->m_tokens;
        target.m_items.push_back(std::move(copy));
    }
}
