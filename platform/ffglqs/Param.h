// Parameter objects: named float controls owned (shared) by an instance.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ffgl/FFGLTypes.h"

namespace ffglqs {

class Param {
public:
    static std::shared_ptr<Param> Create(const std::string& name, uint32_t type, float value);
    virtual ~Param() = default;

    const std::string& GetName() const { return name_; }
    uint32_t GetType() const { return type_; }
    float GetValue() const { return value_; }
    virtual void SetValue(float value) { value_ = value; }

protected:
    Param(std::string name, uint32_t type, float value) : name_(std::move(name)), type_(type), value_(value) {}

private:
    std::string name_;
    uint32_t type_;
    float value_;
};

// A float in the parameter's own units with a range the host shows; values
// outside the range are stored as they come.
class ParamRange : public Param {
public:
    struct Range {
        float min;
        float max;
    };
    static std::shared_ptr<ParamRange> Create(const std::string& name, float value, Range range);
    const Range& GetRange() const { return range_; }

protected:
    ParamRange(std::string name, float value, Range range) : Param(std::move(name), FF_TYPE_STANDARD, value), range_(range) {}

private:
    Range range_;
};

// A choice among named elements; the value is the selected element's index.
class ParamOption : public Param {
public:
    struct Option {
        std::string name;
        float value;
    };
    static std::shared_ptr<ParamOption> Create(const std::string& name, const std::vector<Option>& options,
                                               int defaultIndex);
    // Element names in order; each element's value is its index.
    static std::shared_ptr<ParamOption> Create(const std::string& name, const std::vector<std::string>& names,
                                               int defaultIndex);

    // A value whose integer part is a valid element index is kept as it is and
    // selects that element; anything else (out of range, NaN) selects element 0.
    void SetValue(float value) override;

    const std::vector<Option>& GetOptions() const { return options_; }
    unsigned GetSelectedIndex() const { return selected_; }
    const std::string& GetSelectedName() const;

protected:
    ParamOption(std::string name, std::vector<Option> options, int defaultIndex);

private:
    std::vector<Option> options_;
    unsigned selected_ = 0;
};

}  // namespace ffglqs
