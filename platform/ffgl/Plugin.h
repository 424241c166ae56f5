// Per-instance host state and the operations the host's requests reach.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ffgl/PluginManager.h"

// Derived classes override the requests they support and inherit a refusal or a plain success for
// the rest. Host state has defaults, so the getters can be read before the host has sent anything.
class CFFGLPlugin : public CFFGLPluginManager {
public:
    CFFGLPlugin() = default;
    ~CFFGLPlugin() override = default;

    // The operations below are listed in the order hosts' requests reach them.
    virtual uint32_t InitGL(const FFGLViewportStruct* viewport);
    virtual uint32_t DeInitGL();
    virtual char* GetParameterDisplay(unsigned index);
    virtual uint32_t SetFloatParameter(unsigned index, float value);
    virtual uint32_t SetTextParameter(unsigned index, const char* value);
    virtual float GetFloatParameter(unsigned index);
    virtual char* GetTextParameter(unsigned index);
    virtual uint32_t ProcessOpenGL(ProcessOpenGLStruct* frame);
    // Only stores the time; ffglqs::Plugin hands it to its frame clock when the next frame is
    // drawn.
    virtual uint32_t SetTime(double seconds);
    virtual void SetBeatInfo(float bpm, float barPhase);
    virtual void SetHostInfo(const char* name, const char* version);
    virtual void SetSampleRate(uint32_t rate);
    virtual uint32_t GetInputStatus(uint32_t index);
    virtual uint32_t GetReservedQuery() { return 0; }
    virtual uint32_t Connect() { return FF_SUCCESS; }
    virtual uint32_t Disconnect() { return FF_SUCCESS; }
    virtual uint32_t Resize(const FFGLViewportStruct* viewport);

    // Host state the frame reads.
    const FFGLViewportStruct& GetViewport() const { return viewport_; }
    double GetHostTime() const { return hostTime_; }
    float GetBpm() const { return bpm_; }
    float GetBarPhase() const { return barPhase_; }
    const std::string& GetHostName() const { return hostName_; }
    const std::string& GetHostVersion() const { return hostVersion_; }
    uint32_t GetSampleRate() const { return sampleRate_; }
    // Changes only through SetConnected; the Connect and Disconnect bodies above leave it alone.
    bool IsConnected() const { return connected_; }
    void SetConnected(bool connected) { connected_ = connected; }

protected:
    // Lets an overriding InitGL record the viewport without calling the base version, as
    // ffglqs::Plugin does.
    void StoreViewport(const FFGLViewportStruct& viewport) { viewport_ = viewport; }

private:
    // Zero-sized until InitGL or Resize succeeds, so code dividing by width or height must run
    // after that.
    FFGLViewportStruct viewport_{0, 0, 0, 0};
    double hostTime_ = 0.0;
    // A tempo is readable even if the host never calls SetBeatInfo.
    float bpm_ = 120.0f;
    float barPhase_ = 0.0f;
    std::string hostName_;
    std::string hostVersion_;
    // Stays 0 until SetSampleRate is called.
    uint32_t sampleRate_ = 0;
    bool connected_ = false;
};
