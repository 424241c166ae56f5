/*
 * Builds the parameter objects and keeps an option's stored value and selected index in step. Both
 * option factories lead to one constructor, which passes the default through SetValue, so a bad
 * default is handled like a bad value from the host.
 */
#include "platform/ffglqs/Param.h"

#include <cmath>

namespace ffglqs {

std::shared_ptr<Param> Param::Create(const std::string& name, uint32_t type, float value) {
    // The constructor is protected, so std::make_shared could not call it.
    return std::shared_ptr<Param>(new Param(name, type, value));
}

std::shared_ptr<ParamRange> ParamRange::Create(const std::string& name, float value, Range range) {
    return std::shared_ptr<ParamRange>(new ParamRange(name, value, range));
}

std::shared_ptr<ParamOption> ParamOption::Create(const std::string& name, const std::vector<Option>& options,
                                                 int defaultIndex) {
    return std::shared_ptr<ParamOption>(new ParamOption(name, options, defaultIndex));
}

std::shared_ptr<ParamOption> ParamOption::Create(const std::string& name, const std::vector<std::string>& names,
                                                 int defaultIndex) {
    std::vector<Option> options;
    options.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) options.push_back(Option{names[i], float(i)});
    return Create(name, options, defaultIndex);
}

ParamOption::ParamOption(std::string name, std::vector<Option> options, int defaultIndex)
    : Param(std::move(name), FF_TYPE_OPTION, 0.0f), options_(std::move(options)) {
    SetValue(float(defaultIndex));
}

void ParamOption::SetValue(float value) {
    // Compared as floats: converting NaN or a huge value to an integer first
    // would be undefined.
    float index = std::trunc(value);
    // With three options, 2.7 truncates to 2 and is accepted, and the value stays 2.7; 3.0 is
    // rejected. An empty list gives an upper bound of -1, so nothing passes.
    if (index >= 0.0f && index <= float(options_.size()) - 1.0f) {
        selected_ = unsigned(index);
        Param::SetValue(value);
    } else {
        selected_ = 0;
        Param::SetValue(0.0f);
    }
}

const std::string& ParamOption::GetSelectedName() const {
    // Static so that the returned reference stays valid when there are no options.
    static const std::string none;
    return selected_ < options_.size() ? options_[selected_].name : none;
}

}  // namespace ffglqs
