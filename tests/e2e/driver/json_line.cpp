/*
 * Builds the driver's one-line JSON replies and converts text between UTF-16 and UTF-8. Each
 * builder call appends one key and value to body_ and returns the same object so calls chain, and
 * finish wraps the accumulated pairs in braces. Keys and string values go through json_quoted,
 * while raw and number values are appended unquoted.
 */
#include "json_line.h"

#include <windows.h>

#include <cstdio>

JsonLine::JsonLine() = default;

// body_ is empty only before the first pair, so every later key gets a leading comma; flag("ok",
// true) then text("error", "x") yields {"ok":true,"error":"x"}.
void JsonLine::add_key(const char* key)
{
    if (!body_.empty()) {
        body_ += ',';
    }
    body_ += json_quoted(key);
    body_ += ':';
}

JsonLine& JsonLine::text(const char* key, const std::wstring& value)
{
    return text(key, utf8_from_wide(value));
}

JsonLine& JsonLine::text(const char* key, const std::string& value)
{
    add_key(key);
    body_ += json_quoted(value);
    return *this;
}

JsonLine& JsonLine::number(const char* key, std::int64_t value)
{
    add_key(key);
    body_ += std::to_string(value);
    return *this;
}

JsonLine& JsonLine::flag(const char* key, bool value)
{
    add_key(key);
    body_ += value ? "true" : "false";
    return *this;
}

JsonLine& JsonLine::raw(const char* key, const std::string& json)
{
    add_key(key);
    body_ += json;
    return *this;
}

std::string JsonLine::finish() const
{
    return '{' + body_ + '}';
}

// The first conversion call only asks for the needed byte count and the second fills the sized
// buffer; empty input returns before either call.
std::string utf8_from_wide(const std::wstring& text)
{
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, &utf8[0], needed, nullptr, nullptr);
    return utf8;
}

std::wstring wide_from_utf8(const std::string& text)
{
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, &wide[0], needed);
    return wide;
}

std::string json_quoted(const std::string& utf8)
{
    std::string quoted = "\"";
    for (const char character : utf8) {
        const auto code = static_cast<unsigned char>(character);
        if (character == '"' || character == '\\') {
            quoted += '\\';
            quoted += character;
        } else if (code < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(code));
            quoted += escaped;
        } else {
            quoted += character;
        }
    }
    quoted += '"';
    return quoted;
}
