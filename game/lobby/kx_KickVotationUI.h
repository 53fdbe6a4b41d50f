#pragma once
// The kick vote's panel: title with the requester, the question with the target, both counts,
// the local vote and the result. Its seven texts come from the language table by id.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace eng {
class GameObject;
class Text;
}  // namespace eng
class kx_KickVotation;

class kx_KickVotationUI : public eng::Behaviour {
public:
    eng::Ref<eng::GameObject> Window;
    eng::Ref<eng::Text> TitleText, VotingText, YesText, NoText, VoteConfirmation;
    eng::Ref<eng::GameObject> KeyInfoUI;
    std::string CacheTargetName;
    eng::Ref<kx_KickVotation> KickManager;
    // Title "VOTE BY: {0}", question "KICK '{0}'?", yes, no, "YOU VOTE {0}", kicked, not kicked.
    std::vector<int> LocaleTextIDs = {42, 43, 44, 45, 46, 47, 48};
    std::vector<std::string> LocaleStrings;

    void OnEnable() override;
    void OnDisable() override;

    // From the pop-up's kick button: closes the pop-up and asks for the vote.
    void RequestVotation(int32_t actor);
    void Open(const std::string& requester, const std::string& target, bool isTarget);
    void OnLocalVote(bool yes);
    void SetCounts(int yes, int no);
    void Result(bool kicked);

private:
    void LoadTexts();
    const std::string& String(size_t i) const;
    uint64_t m_subscription = 0;
};
