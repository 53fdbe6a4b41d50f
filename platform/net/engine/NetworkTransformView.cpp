/*
 * Streams an object's local pose and plays received poses back on the copies. Reading a record
 * just stores a sample stamped with service time; Update then moves the copy, if another peer
 * drives the view.
 */
#include "platform/net/engine/NetworkTransformView.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkSystem.h"

namespace net {

void NetworkTransformView::Awake() {
    // The settings are copied here, so changing them after Awake does not reach the interpolator.
    m_interpolator = TransformInterpolator(interpolationDelay, maxExtrapolation);
    m_view = eng::Ref<NetworkView>(GetComponent<NetworkView>());
}

void NetworkTransformView::OnSerializeView(StreamWriter& stream) {
    if (synchronizePosition) stream.WritePosition(transform().localPosition());
    if (synchronizeRotation) stream.Write(transform().localRotation());
}

void NetworkTransformView::OnSerializeView(StreamReader& stream, const NetworkMessageInfo& info) {
    // A part that is not synchronized is filled with the current value to complete the sample;
    // ApplyAt does not write it back.
    core::Vector3 position = transform().localPosition();
    core::Quaternion rotation = transform().localRotation();
    if (synchronizePosition) {
        auto p = stream.ReadVector3();
        // Reads follow the write order, so both peers need the same flags. A record that ends
        // early adds no sample.
        if (!p) return;
        position = *p;
    }
    if (synchronizeRotation) {
        auto r = stream.ReadQuaternion();
        if (!r) return;
        rotation = *r;
    }
    m_interpolator.Add(info.serverTime, position, rotation);
}

void NetworkTransformView::ApplyAt(double serverTime) {
    std::optional<TransformSample> s = m_interpolator.Sample(serverTime);
    if (!s) return;
    if (synchronizePosition) transform().SetLocalPosition(s->position);
    if (synchronizeRotation) transform().SetLocalRotation(s->rotation);
}

void NetworkTransformView::Update() {
    NetworkView* view = m_view.Get();
    if (!view || view->IsMine() || !HasReceived()) return;
    NetworkSystem* system = NetworkSystem::Of(gameObject().world());
    if (system) ApplyAt(system->GetClient().ServerTime());
}

}  // namespace net
