// The host-side parameter records: what the host learns about each parameter
// (name, display name, type, default, range, option elements, visibility) and
// the pending change events it can ask for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ffgl/FFGLTypes.h"

class CFFGLPluginManager {
public:
    CFFGLPluginManager() = default;
    virtual ~CFFGLPluginManager() = default;

    unsigned GetNumParams() const { return unsigned(records_.size()); }
    bool IsParamIndex(unsigned index) const { return index < records_.size(); }
    const char* GetParamName(unsigned index) const;  // nullptr when out of range
    uint32_t GetParamType(unsigned index) const;     // FF_FAIL when out of range
    float GetParamDefault(unsigned index) const;     // 0 when out of range
    bool GetParamRange(unsigned index, RangeStruct& range) const;
    const char* GetParamDisplayName(unsigned index) const;
    const char* GetParamGroup(unsigned index) const;
    bool GetParamVisibility(unsigned index) const;
    uint32_t GetParamUsage(unsigned index) const;
    unsigned GetNumParamElements(unsigned index) const;
    const char* GetParamElementName(unsigned index, unsigned element) const;
    bool GetParamElementValue(unsigned index, unsigned element, float& value) const;
    bool SetParamElementValue(unsigned index, unsigned element, float value);
    unsigned GetNumFileExtensions(unsigned index) const { return 0; }
    unsigned GetNumElementSeparators(unsigned index) const { return 0; }

    // Fills events with up to count pending events and clears their marks;
    // with events == nullptr only reports how many are pending.
    uint32_t GetParameterEvents(GetParamEventsStruct& query);

    unsigned GetMinInputs() const { return minInputs_; }
    unsigned GetMaxInputs() const { return maxInputs_; }

protected:
    void SetMinInputs(unsigned n) { minInputs_ = n; }
    void SetMaxInputs(unsigned n) { maxInputs_ = n; }

    // Records a parameter at index (the next free index when appending).
    void SetParamInfo(unsigned index, const char* name, uint32_t type, float defaultValue);
    void SetOptionParamInfo(unsigned index, const char* name, unsigned numElements, float defaultValue);
    void SetParamElementInfo(unsigned index, unsigned element, const char* name, float value);
    void SetParamRange(unsigned index, float min, float max);
    // notifyHost marks a display-name event for the host to collect.
    void SetParamDisplayName(unsigned index, const std::string& displayName, bool notifyHost);

private:
    struct Element {
        std::string name;
        float value = 0.0f;
    };
    struct Record {
        std::string name;
        std::string displayName;
        std::string group;
        uint32_t type = FF_TYPE_STANDARD;
        float defaultValue = 0.0f;
        RangeStruct range{0.0f, 1.0f};
        std::vector<Element> elements;
        bool visible = true;
        uint64_t pendingEvents = 0;
    };
    Record* At(unsigned index);
    const Record* At(unsigned index) const;

    std::vector<Record> records_;
    unsigned minInputs_ = 0;
    unsigned maxInputs_ = 0;
};
