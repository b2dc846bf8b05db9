// One reply of the driver: a JSON object written on a single line, so that the
// test script can read each answer with one bounded read.
#pragma once

#include <cstdint>
#include <string>

class JsonLine {
public:
    JsonLine();

    JsonLine& text(const char* key, const std::wstring& value);
    JsonLine& text(const char* key, const std::string& value);
    JsonLine& number(const char* key, std::int64_t value);
    JsonLine& flag(const char* key, bool value);
    // A value that is already JSON (an array or object built elsewhere).
    JsonLine& raw(const char* key, const std::string& json);

    // The finished object, without a line end.
    std::string finish() const;

private:
    void add_key(const char* key);
    std::string body_;
};

std::string utf8_from_wide(const std::wstring& text);
std::wstring wide_from_utf8(const std::string& text);
std::string json_quoted(const std::string& utf8);
