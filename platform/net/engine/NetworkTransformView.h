#pragma once
// Streams an object's local position and rotation and, on the other peers, moves the copy
// smoothly between the records it receives (TransformInterpolator, sampled on service time).
#include "platform/engine/Component.h"
#include "platform/net/TransformInterpolator.h"
#include "platform/net/engine/NetworkView.h"

namespace net {

class NetworkTransformView : public eng::Behaviour, public StreamObserver {
public:
    bool synchronizePosition = true;
    bool synchronizeRotation = true;
    double interpolationDelay = 0.15;  // seconds behind the newest record
    double maxExtrapolation = 0.25;    // seconds past the newest record before the copy holds

    void Awake() override;
    void Update() override;
    void OnSerializeView(StreamWriter& stream) override;
    void OnSerializeView(StreamReader& stream, const NetworkMessageInfo& info) override;

    bool HasReceived() const { return m_interpolator.Count() > 0; }
    const TransformInterpolator& Interpolator() const { return m_interpolator; }
    // Applies the interpolated pose for this service time (Update does it with the current time).
    void ApplyAt(double serverTime);

private:
    TransformInterpolator m_interpolator;
    eng::Ref<NetworkView> m_view;
};

}  // namespace net
