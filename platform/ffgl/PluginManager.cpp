/*
 * Keeps one record per parameter, addressed by the index the host uses. Derived classes fill the
 * records through the protected setters, and the host-facing getters read them back. Lookups go
 * through At, whose null result each caller turns into its own failure value, so a bad index from
 * the host never reaches the vector. Changes the host should notice are marked in a record's
 * pendingEvents and stay there until GetParameterEvents hands them over.
 */
#include "platform/ffgl/PluginManager.h"

// The pointer is valid only until records_ grows, because SetParamInfo may reallocate the vector.
CFFGLPluginManager::Record* CFFGLPluginManager::At(unsigned index) {
    return index < records_.size() ? &records_[index] : nullptr;
}
const CFFGLPluginManager::Record* CFFGLPluginManager::At(unsigned index) const {
    return index < records_.size() ? &records_[index] : nullptr;
}

const char* CFFGLPluginManager::GetParamName(unsigned index) const {
    const Record* r = At(index);
    // Points into the record's own string, so it goes stale when the name is reassigned or the
    // record list grows.
    return r ? r->name.c_str() : nullptr;
}

uint32_t CFFGLPluginManager::GetParamType(unsigned index) const {
    const Record* r = At(index);
    return r ? r->type : FF_FAIL;
}

float CFFGLPluginManager::GetParamDefault(unsigned index) const {
    const Record* r = At(index);
    return r ? r->defaultValue : 0.0f;
}

bool CFFGLPluginManager::GetParamRange(unsigned index, RangeStruct& range) const {
    const Record* r = At(index);
    if (!r) return false;
    // The caller's range is written only on success; after a false return it still holds its
    // earlier contents.
    range = r->range;
    return true;
}

const char* CFFGLPluginManager::GetParamDisplayName(unsigned index) const {
    const Record* r = At(index);
    return r ? r->displayName.c_str() : nullptr;
}

const char* CFFGLPluginManager::GetParamGroup(unsigned index) const {
    const Record* r = At(index);
    return r ? r->group.c_str() : nullptr;
}

bool CFFGLPluginManager::GetParamVisibility(unsigned index) const {
    const Record* r = At(index);
    return r && r->visible;
}

uint32_t CFFGLPluginManager::GetParamUsage(unsigned index) const { return 0; }

unsigned CFFGLPluginManager::GetNumParamElements(unsigned index) const {
    const Record* r = At(index);
    return r ? unsigned(r->elements.size()) : 0;
}

const char* CFFGLPluginManager::GetParamElementName(unsigned index, unsigned element) const {
    const Record* r = At(index);
    if (!r || element >= r->elements.size()) return nullptr;
    return r->elements[element].name.c_str();
}

bool CFFGLPluginManager::GetParamElementValue(unsigned index, unsigned element, float& value) const {
    const Record* r = At(index);
    if (!r || element >= r->elements.size()) return false;
    value = r->elements[element].value;
    return true;
}

bool CFFGLPluginManager::SetParamElementValue(unsigned index, unsigned element, float value) {
    Record* r = At(index);
    if (!r || element >= r->elements.size()) return false;
    r->elements[element].value = value;
    return true;
}

uint32_t CFFGLPluginManager::GetParameterEvents(GetParamEventsStruct& query) {
    // Counted before anything is cleared, so a query without a buffer tells the caller how much
    // room to provide.
    uint32_t pending = 0;
    for (const Record& r : records_)
        if (r.pendingEvents) ++pending;
    if (!query.events) {
        query.numEvents = pending;
        return FF_SUCCESS;
    }
    uint32_t written = 0;
    // On entry numEvents is the buffer's capacity, on return the number written. If records 0 and
    // 2 are pending and the capacity is 1, this call delivers record 0 and record 2 keeps its mark
    // for the next call.
    for (unsigned i = 0; i < records_.size() && written < query.numEvents; ++i) {
        Record& r = records_[i];
        if (!r.pendingEvents) continue;
        query.events[written].ParameterNumber = i;
        query.events[written].eventFlags = r.pendingEvents;
        r.pendingEvents = 0;
        ++written;
    }
    query.numEvents = written;
    return FF_SUCCESS;
}

void CFFGLPluginManager::SetParamInfo(unsigned index, const char* name, uint32_t type, float defaultValue) {
    // Writing index 4 into a list of two grows it to five, leaving records 2 and 3 with default
    // values.
    if (index >= records_.size()) records_.resize(index + 1);
    Record& r = records_[index];
    r.name = name ? name : "";
    // Describing a parameter again also resets its display name, so a custom one must be set
    // afterwards. Range, elements and pending events are kept.
    r.displayName = r.name;
    r.type = type;
    r.defaultValue = defaultValue;
}

void CFFGLPluginManager::SetOptionParamInfo(unsigned index, const char* name, unsigned numElements,
                                            float defaultValue) {
    SetParamInfo(index, name, FF_TYPE_OPTION, defaultValue);
    // SetParamInfo has made the record exist, so direct indexing is valid here. Old elements are
    // dropped, and names must be filled in afterwards with SetParamElementInfo.
    records_[index].elements.assign(numElements, Element{});
}

void CFFGLPluginManager::SetParamElementInfo(unsigned index, unsigned element, const char* name, float value) {
    Record* r = At(index);
    if (!r || element >= r->elements.size()) return;
    r->elements[element].name = name ? name : "";
    r->elements[element].value = value;
}

void CFFGLPluginManager::SetParamRange(unsigned index, float min, float max) {
    if (Record* r = At(index)) r->range = RangeStruct{min, max};
}

void CFFGLPluginManager::SetParamDisplayName(unsigned index, const std::string& displayName, bool notifyHost) {
    Record* r = At(index);
    if (!r) return;
    r->displayName = displayName;
    // Combined with OR so that other events already waiting on this parameter survive.
    if (notifyHost) r->pendingEvents |= FF_EVENT_FLAG_DISPLAY_NAME;
}
