// Where the command line's text goes: a standard stream of the process, or a
// string for the in-process tests. Plain stdio keeps the C++ stream library,
// and its size, out of the program.
#pragma once

#include <cstdio>
#include <string>

class TextOutput {
public:
    virtual ~TextOutput() = default;
    virtual void write(const std::string& text) = 0;
};

// Writes through at once, so a line is out before the next file is started.
class StreamOutput : public TextOutput {
public:
    explicit StreamOutput(std::FILE* stream) : stream_(stream) {}
    void write(const std::string& text) override
    {
        std::fwrite(text.data(), 1, text.size(), stream_);
        std::fflush(stream_);
    }

private:
    std::FILE* stream_;
};

class StringOutput : public TextOutput {
public:
    void write(const std::string& text) override { text_ += text; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};
