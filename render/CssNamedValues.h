#pragma once
// One CSS declaration list: the declarations of a rule, of a "style" attribute, or all declarations that apply to
// one element, in order. Errors (unknown properties) go to the error list of the conversion.
#include "render/CssValues.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TErrorList;
class TNamedValues;

// One declaration: property id, name as written and the value, with the value's blank-separated tokens.
class TNamedValue
{
public:
    TNamedValue(TNamedValues* owner, std::int32_t id, std::string_view name);

    TNamedValues* owner() const { return m_owner; }
    std::int32_t propertyId() const { return m_propertyId; }
    const std::string& name() const { return m_name; }
    const std::string& value() const { return m_value; }

    // Stores the trimmed text and splits it into tokens at blanks.
    void setValue(std::string_view text);
    // 0 for an empty value, 1 for one token.
    int tokenCount() const;
    // Token i; the whole value for i = 0 when there is one token; empty outside the range.
    std::string token(int i) const;
    // Number and unit of token i; false when it is not a length.
    [[nodiscard]] bool tokenAsLength(int i, float& number, std::int32_t& unit) const;
    // Token i in device units.
    [[nodiscard]] bool tokenToDevice(int i, const TLengthContext* context, float& device) const;

private:
    friend class TNamedValues;
    TNamedValues* m_owner;
    std::int32_t m_propertyId;
    std::string m_name;
    std::string m_value;
    std::vector<std::string> m_tokens; // kept only for two or more tokens
};

class TNamedValues
{
public:
    explicit TNamedValues(TErrorList* errors);
    ~TNamedValues();
    TNamedValues(const TNamedValues&) = delete;
    TNamedValues& operator=(const TNamedValues&) = delete;

    TErrorList* errors() const { return m_errors; }
    void setErrors(TErrorList* errors) { m_errors = errors; }

    // Splits the text at ";" and adds each part. Without an error list this is reported first (code 16).
    void addNamedValues(std::string_view text, bool replace);
    // Adds "name: value". With replace set, the first declaration of the same property gets the new value. An
    // unknown name is reported (code 73) and adds nothing; so does an empty name.
    TNamedValue* addDeclaration(std::string_view text, bool replace);
    // The first declaration of the property, or nullptr.
    TNamedValue* findById(std::int32_t id) const;
    // Appends a copy of every declaration to the target, replacing nothing.
    void appendCopiesTo(TNamedValues& target) const;

    int count() const { return static_cast<int>(m_items.size()); }
    TNamedValue* item(int i) const { return m_items.at(static_cast<std::size_t>(i)).get(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // Adds every ";"-separated part without checking for an error list (the callers have done so).
    void addParts(std::string_view text, bool replace);

private:
    TErrorList* m_errors;
    std::vector<std::unique_ptr<TNamedValue>> m_items;
};

// Reports code 16 ("Error tracker missing" and where) when errors is null; true when a list is attached.
bool checkErrorTracker(TErrorList* errors, std::string_view where);
