#pragma once
// The command lines of the tool programs: options given as "--name VALUE" or
// "--name=VALUE", read one argument at a time.

#include <string>

namespace quelmarin {
namespace tools {

class OptionReader {
public:
    OptionReader(int argc, char** argv) : argc_(argc), argv_(argv) {}

    // Steps to the next argument; false after the last one.
    bool Next() {
        if (++index_ >= argc_) return false;
        name_ = argv_[index_];
        value_.clear();
        hasValue_ = false;
        const size_t equals = name_.find('=');
        if (name_.rfind("--", 0) == 0 && equals != std::string::npos) {
            value_ = name_.substr(equals + 1);
            name_ = name_.substr(0, equals);
            hasValue_ = true;
        }
        return true;
    }

    // The option's name ("--name" of "--name=VALUE").
    const std::string& Name() const { return name_; }
    // The argument as it was given.
    std::string Argument() const { return argv_[index_]; }

    // The value after '=', else the next argument (which is then used up);
    // false when there is none.
    bool TakeValue() {
        if (hasValue_) return true;
        if (index_ + 1 >= argc_) return false;
        value_ = argv_[++index_];
        hasValue_ = true;
        return true;
    }
    const std::string& Value() const { return value_; }

private:
    int argc_;
    char** argv_;
    int index_ = 0;
    std::string name_;
    std::string value_;
    bool hasValue_ = false;
};

}  // namespace tools
}  // namespace quelmarin
