/*
 * Turns a numbered host request into a call on a plugin object and packs the result into one
 * pointer-sized union, as an integer, the bits of a float or a pointer. A request passes through
 * three switches: the first answers what needs no instance, the second turns away unsupported
 * codes and missing instances, the third works on the instance. Descriptive queries fall back on a
 * shared prototype, which also supplies the default values for new instances. The host holds an
 * instance as an opaque handle from instantiation to deinstantiation, and frames, parameters and
 * connection changes in between go through that handle.
 */
#include "platform/ffgl/Dispatch.h"

#include <cstring>
#include <new>

#include "platform/ffgl/Plugin.h"
#include "platform/ffgl/PluginInfo.h"
#include "platform/gl/GlewLoader.h"

namespace {

// Owned here: Prototype() fills it, Deinitialise() frees it. It is separate from the instances the
// host holds and is never given out as a handle.
CFFGLPlugin* g_prototype = nullptr;
FFGLLogCallback g_logCallback = nullptr;

// The pointer member is cleared first because it is the wider one on a 64-bit platform: writing
// only the 32-bit member would leave the other four bytes undefined for a host that reads the
// whole union.
FFMixed U(uint32_t u) {
    FFMixed m;
    m.PointerValue = nullptr;
    m.UIntValue = u;
    return m;
}
// The union has only a non-const pointer, so constness is cast away here for strings and info
// records alike.
FFMixed P(const void* p) {
    FFMixed m;
    m.PointerValue = const_cast<void*>(p);
    return m;
}
FFMixed Fail() { return U(FF_FAIL); }

// Runs the factory; nothing may escape across the host boundary.
CFFGLPlugin* CreateInstance() {
    CFFGLPluginInfo* info = GetRegisteredPluginInfo();
    if (!info || !info->GetFactoryMethod()) return nullptr;
    CFFGLPlugin* instance = nullptr;
    try {
        // A factory may report failure after it has already set the pointer, so the object is
        // deleted here; deleting null does nothing. Success with a null pointer passes through as
        // null, which the callers check.
        if (info->GetFactoryMethod()(&instance) != FF_SUCCESS) {
            delete instance;
            return nullptr;
        }
    } catch (...) {
        return nullptr;
    }
    return instance;
}

// Parameter queries without an instance are answered by a prototype, built on
// the first such query and kept until deinitialise.
CFFGLPlugin* Prototype() {
    // A failed build leaves the pointer null, so the next query tries the factory again instead of
    // remembering the failure.
    if (!g_prototype) g_prototype = CreateInstance();
    return g_prototype;
}

uint32_t Deinitialise() {
    delete g_prototype;
    // Cleared so that a later query builds a fresh prototype instead of using the deleted one.
    g_prototype = nullptr;
    return FF_SUCCESS;
}

// Builds an instance, gives it the prototype's defaults, then sets up GL. A failure on the way
// deletes the instance, so the host receives either a finished one or the failure value.
FFMixed Instantiate(const FFGLViewportStruct* viewport) {
    // The answer is read as a pointer, so failure is FF_FAIL widened without sign extension:
    // 0x00000000FFFFFFFF on a 64-bit platform, not null.
    FFMixed failed = P(reinterpret_cast<void*>(uintptr_t(FF_FAIL)));
    if (!GetRegisteredPluginInfo() || !viewport) return failed;
    CFFGLPlugin* prototype = Prototype();
    if (!prototype) return failed;
    CFFGLPlugin* instance = CreateInstance();
    if (!instance) return failed;
    // Defaults go through the ordinary setters, before InitGL(), so the setters must work without
    // GL being set up. Text and file parameters start empty, since GetParamDefault() yields only a
    // number. One refused value abandons the instance.
    for (unsigned i = 0; i < prototype->GetNumParams(); ++i) {
        const uint32_t type = prototype->GetParamType(i);
        uint32_t r = (type == FF_TYPE_TEXT || type == FF_TYPE_FILE)
                         ? instance->SetTextParameter(i, "")
                         : instance->SetFloatParameter(i, prototype->GetParamDefault(i));
        if (r != FF_SUCCESS) {
            delete instance;
            return failed;
        }
    }
    // The order matters: the GL entry points must be loaded before InitGL() can use them, and the
    // short circuit skips InitGL() when loading fails.
    if (!vyr::gl::InitGlewOnce() || instance->InitGL(viewport) != FF_SUCCESS) {
        delete instance;
        return failed;
    }
    // Ownership passes to the host here and ends in Deinstantiate().
    return P(instance);
}

// Undoes the set-up in reverse: disconnect, release GL, delete. The connected test keeps
// Disconnect() from running a second time when the host has already sent FF_DISCONNECT.
uint32_t Deinstantiate(CFFGLPlugin* instance) {
    if (instance->IsConnected()) {
        instance->Disconnect();
        instance->SetConnected(false);
    }
    instance->DeInitGL();
    delete instance;
    return FF_SUCCESS;
}

uint32_t Process(CFFGLPlugin* instance, ProcessOpenGLStruct* frame) {
    if (!frame) return FF_FAIL;
    // A host may send frames without FF_CONNECT, so the first frame connects; so does the first
    // one after an FF_DISCONNECT. Connect()'s result is not looked at here, and the frame is
    // processed either way.
    if (!instance->IsConnected()) {
        instance->Connect();
        instance->SetConnected(true);
    }
    return instance->ProcessOpenGL(frame);
}

// Copies at most maxToWrite characters, without a terminating NUL.
uint32_t CopyString(GetStringStruct* query, const char* text) {
    if (!query || !text || !query->stringBuffer.address) return FF_FAIL;
    size_t len = std::strlen(text);
    // With maxToWrite 16, a text of 20 characters is cut to 16, while one of 5 copies just 5 and
    // leaves the rest of the buffer as it was.
    if (len > query->stringBuffer.maxToWrite) len = query->stringBuffer.maxToWrite;
    std::memcpy(query->stringBuffer.address, text, len);
    return FF_SUCCESS;
}

FFMixed Dispatch(uint32_t code, FFMixed input, void* instanceHandle) {
    // Valid because Instantiate() made the void pointer from this same type; a handle made from a
    // derived or other base pointer could point elsewhere.
    CFFGLPlugin* instance = static_cast<CFFGLPlugin*>(instanceHandle);
    // Parameter queries that may carry an instance answer from it, else from the prototype.
    auto records = [&]() -> CFFGLPlugin* { return instance ? instance : Prototype(); };

    switch (code) {
        case FF_GET_INFO: {
            CFFGLPluginInfo* info = GetRegisteredPluginInfo();
            return P(info ? info->GetPluginInfo() : nullptr);
        }
        case FF_GET_EXTENDED_INFO: {
            CFFGLPluginInfo* info = GetRegisteredPluginInfo();
            return P(info ? info->GetPluginExtendedInfo() : nullptr);
        }
        // Building the prototype now makes a failing factory show at initialisation. Queries do
        // not depend on this request, as they build it themselves when needed.
        case FF_INITIALISE_V2: return U(Prototype() ? FF_SUCCESS : FF_FAIL);
        case FF_DEINITIALISE: return U(Deinitialise());

        case FF_GET_NUM_PARAMETERS: {
            CFFGLPlugin* p = Prototype();
            return p ? U(p->GetNumParams()) : Fail();
        }
        case FF_GET_PARAMETER_NAME: {
            CFFGLPlugin* p = Prototype();
            return P(p ? p->GetParamName(input.UIntValue) : nullptr);
        }
        case FF_GET_PARAMETER_DEFAULT: {
            CFFGLPlugin* p = Prototype();
            // The index is checked first because the answer is raw float bits: 0.5 goes out as
            // 0x3F000000. The bits of FF_FAIL form a NaN, so a failure cannot be mistaken for an
            // ordinary default.
            if (!p || !p->IsParamIndex(input.UIntValue)) return Fail();
            return U(FloatBits(p->GetParamDefault(input.UIntValue)));
        }
        case FF_GET_PARAMETER_TYPE: {
            CFFGLPlugin* p = Prototype();
            return p ? U(p->GetParamType(input.UIntValue)) : Fail();
        }
        // Minimum and maximum are both 1, so the plugin asks for exactly one input. Capabilities
        // not listed answer 0, among them the top-left orientation that FF_ENABLE_PLUGIN_CAP
        // refuses.
        case FF_GET_PLUGIN_CAPS:
            switch (input.UIntValue) {
                case FF_CAP_SET_TIME: return U(1);
                case FF_CAP_MINIMUM_INPUT_FRAMES: return U(1);
                case FF_CAP_MAXIMUM_INPUT_FRAMES: return U(1);
                default: return U(0);
            }
        case FF_INSTANTIATE_GL: return Instantiate(static_cast<const FFGLViewportStruct*>(input.PointerValue));

        case FF_GET_NUM_PARAMETER_ELEMENTS: {
            CFFGLPlugin* p = records();
            return p ? U(p->GetNumParamElements(input.UIntValue)) : Fail();
        }
        case FF_GET_PARAMETER_USAGE: {
            CFFGLPlugin* p = records();
            if (!p || !p->IsParamIndex(input.UIntValue)) return Fail();
            return U(p->GetParamUsage(input.UIntValue));
        }
        case FF_GET_PLUGIN_SHORT_NAME: return P(nullptr);  // none registered
        case FF_GET_PARAMETER_ELEMENT_NAME: {
            auto* q = static_cast<const ElementQueryStruct*>(input.PointerValue);
            // A null query leaves p null without building a prototype for it.
            CFFGLPlugin* p = q ? records() : nullptr;
            return P(p ? p->GetParamElementName(q->ParameterNumber, q->ElementNumber) : nullptr);
        }
        case FF_GET_PARAMETER_ELEMENT_VALUE: {
            auto* q = static_cast<const ElementQueryStruct*>(input.PointerValue);
            CFFGLPlugin* p = q ? records() : nullptr;
            float v = 0.0f;
            if (!p || !p->GetParamElementValue(q->ParameterNumber, q->ElementNumber, v)) return Fail();
            return U(FloatBits(v));
        }
        case FF_GET_RANGE: {
            auto* q = static_cast<GetRangeStruct*>(input.PointerValue);
            CFFGLPlugin* p = q ? records() : nullptr;
            // The range is written straight into the host's own record; the returned value carries
            // only success or failure.
            if (!p || !p->GetParamRange(q->parameterNumber, q->range)) return Fail();
            return U(FF_SUCCESS);
        }
        case FF_GET_THUMBNAIL: {
            // The size is zeroed as well, so a host that ignores the failure still finds an empty
            // picture.
            if (auto* t = static_cast<GetThumbnailStruct*>(input.PointerValue)) {
                t->width = 0;
                t->height = 0;
            }
            return Fail();
        }
        case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS: {
            CFFGLPlugin* p = records();
            return p ? U(p->GetNumFileExtensions(input.UIntValue)) : Fail();
        }
        case FF_GET_FILE_PARAMETER_EXTENSION: return P(nullptr);  // no file parameters
        case FF_GET_PARAMETER_VISIBILITY: {
            CFFGLPlugin* p = records();
            if (!p || !p->IsParamIndex(input.UIntValue)) return Fail();
            return U(p->GetParamVisibility(input.UIntValue) ? 1 : 0);
        }
        case FF_GET_NUM_ELEMENT_SEPARATORS: {
            CFFGLPlugin* p = records();
            return p ? U(p->GetNumElementSeparators(input.UIntValue)) : Fail();
        }
        case FF_GET_SEPARATOR_ELEMENT_INDEX: return Fail();  // no separators
        case FF_GET_PARAMETER_GROUP: {
            auto* q = static_cast<GetStringStruct*>(input.PointerValue);
            CFFGLPlugin* p = q ? records() : nullptr;
            return U(p ? CopyString(q, p->GetParamGroup(q->parameterNumber)) : FF_FAIL);
        }
        case FF_GET_PARAMETER_DISPLAY_NAME: {
            auto* q = static_cast<GetStringStruct*>(input.PointerValue);
            CFFGLPlugin* p = q ? records() : nullptr;
            return U(p ? CopyString(q, p->GetParamDisplayName(q->parameterNumber)) : FF_FAIL);
        }
        default: break;
    }

    // Everything below works on an instance.
    switch (code) {
        // A code handled in the last switch must also be listed here, or it ends in the default
        // below and fails before reaching its case.
        case FF_GET_PARAMETER_DISPLAY:
        case FF_SET_PARAMETER:
        case FF_GET_PARAMETER:
        case FF_GET_INPUT_STATUS:
        case FF_PROCESS_OPENGL:
        case FF_DEINSTANTIATE_GL:
        case FF_SET_TIME:
        case FF_CONNECT:
        case FF_DISCONNECT:
        case FF_RESIZE:
        case FF_SET_PARAMETER_ELEMENT_VALUE:
        case FF_SET_BEATINFO:
        case FF_SET_HOSTINFO:
        case FF_SET_SAMPLERATE:
        case FF_GET_PARAMETER_EVENTS:
        case FF_ENABLE_PLUGIN_CAP:
            // The display text is read as a pointer, so its failure has to be null: the bits of
            // FF_FAIL would look like an address.
            if (!instance) return code == FF_GET_PARAMETER_DISPLAY ? P(nullptr) : Fail();
            break;
        default: return Fail();  // not supported
    }

    switch (code) {
        case FF_GET_PARAMETER_DISPLAY: return P(instance->GetParameterDisplay(input.UIntValue));
        case FF_SET_PARAMETER: {
            auto* s = static_cast<const SetParameterStruct*>(input.PointerValue);
            if (!s) return Fail();
            // The parameter's type decides which union member holds the value: a string pointer
            // for text and file, float bits for the rest. FF_GET_PARAMETER answers by the same
            // rule.
            const uint32_t type = instance->GetParamType(s->ParameterNumber);
            if (type == FF_TYPE_TEXT || type == FF_TYPE_FILE)
                return U(instance->SetTextParameter(s->ParameterNumber,
                                                    static_cast<const char*>(s->NewParameterValue.PointerValue)));
            return U(instance->SetFloatParameter(s->ParameterNumber, BitsToFloat(s->NewParameterValue.UIntValue)));
        }
        case FF_GET_PARAMETER: {
            const uint32_t type = instance->GetParamType(input.UIntValue);
            if (type == FF_TYPE_TEXT || type == FF_TYPE_FILE) return P(instance->GetTextParameter(input.UIntValue));
            return U(FloatBits(instance->GetFloatParameter(input.UIntValue)));
        }
        case FF_GET_INPUT_STATUS: return U(instance->GetInputStatus(input.UIntValue));
        case FF_PROCESS_OPENGL: return U(Process(instance, static_cast<ProcessOpenGLStruct*>(input.PointerValue)));
        case FF_DEINSTANTIATE_GL: return U(Deinstantiate(instance));
        case FF_SET_TIME: {
            // The time arrives as a pointer to a double, not as a value in the union.
            auto* t = static_cast<const double*>(input.PointerValue);
            return t ? U(instance->SetTime(*t)) : Fail();
        }
        case FF_CONNECT:
            // Set whatever Connect() answers, so Process() will not connect again on the next
            // frame.
            instance->SetConnected(true);
            return U(instance->Connect());
        case FF_DISCONNECT:
            instance->SetConnected(false);
            return U(instance->Disconnect());
        case FF_RESIZE: return U(instance->Resize(static_cast<const FFGLViewportStruct*>(input.PointerValue)));
        case FF_SET_PARAMETER_ELEMENT_VALUE: {
            auto* s = static_cast<const SetParameterElementValueStruct*>(input.PointerValue);
            if (!s) return Fail();
            bool ok = instance->SetParamElementValue(s->ParameterNumber, s->ElementNumber,
                                                     BitsToFloat(s->NewParameterValue.UIntValue));
            // FF_SUCCESS is 0, so the bool has to be translated; passed on directly, true would
            // read as 1 and false as success.
            return U(ok ? FF_SUCCESS : FF_FAIL);
        }
        case FF_SET_BEATINFO: {
            auto* b = static_cast<const SetBeatinfoStruct*>(input.PointerValue);
            if (!b) return Fail();
            instance->SetBeatInfo(b->bpm, b->barPhase);
            return U(FF_SUCCESS);
        }
        case FF_SET_HOSTINFO: {
            auto* h = static_cast<const SetHostinfoStruct*>(input.PointerValue);
            if (!h) return Fail();
            instance->SetHostInfo(h->appname, h->version);
            return U(FF_SUCCESS);
        }
        case FF_SET_SAMPLERATE:
            instance->SetSampleRate(input.UIntValue);
            return U(FF_SUCCESS);
        case FF_GET_PARAMETER_EVENTS: {
            auto* q = static_cast<GetParamEventsStruct*>(input.PointerValue);
            return q ? U(instance->GetParameterEvents(*q)) : Fail();
        }
        case FF_ENABLE_PLUGIN_CAP: return Fail();  // top-left orientation is never offered
        default: return Fail();
    }
}

}  // namespace

// Catches what the calls into the plugin throw. A throwing factory does not get this far:
// CreateInstance() turns that into null, so the request still gives its own kind of failure
// answer.
FFMixed DispatchHostRequest(uint32_t code, FFMixed input, void* instance) {
    try {
        return Dispatch(code, input, instance);
    } catch (...) {
        // Out of memory or any other failure: the host gets a clear answer,
        // never an exception across the boundary.
        return U(FF_FAIL);
    }
}

void StoreHostLogCallback(FFGLLogCallback callback) { g_logCallback = callback; }
FFGLLogCallback GetHostLogCallback() { return g_logCallback; }
