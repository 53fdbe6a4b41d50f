/*
 * Gives the damage and kill enums their text names and registers them, with the structs that use
 * them, for content. The spellings in the ToString functions and in the registration tables are
 * the same, so a new enum member needs an entry in both places.
 */
#include "game/match/DamageData.h"

const char* ToString(DamageCause cause) {
    switch (cause) {
        case DamageCause::Player:
            return "Player";
        case DamageCause::Bot:
            return "Bot";
        case DamageCause::Explosion:
            return "Explosion";
        case DamageCause::FallDamage:
            return "FallDamage";
        case DamageCause::Self:
            return "Self";
        case DamageCause::Map:
            return "Map";
        case DamageCause::Fire:
            return "Fire";
    }
    // Reached by a number with no member, such as 2, which is then named as a player's damage.
    return "Player";
}

const char* ToString(KillType type) {
    // Indexed by the enum's integer value, so the order must follow KillType: Boss is 6 and reads
    // the seventh name.
    static constexpr const char* kNames[] = {"Firts",     "Double",       "Multi", "Rambo",
                                             "Fantastic", "Unbelievable", "Boss",  "HeatShot"};
    const int i = static_cast<int>(type);
    // The range test keeps a number cast from outside the enum off the array: -1 and 8 both give
    // "Firts".
    return i >= 0 && i < 8 ? kNames[i] : "Firts";
}

void RegisterDamageTypes(eng::ComponentRegistry& registry) {
    registry.Enum<DamageCause>("DamageCause", {{"Player", DamageCause::Player},
                                               {"Bot", DamageCause::Bot},
                                               {"Explosion", DamageCause::Explosion},
                                               {"FallDamage", DamageCause::FallDamage},
                                               {"Self", DamageCause::Self},
                                               {"Map", DamageCause::Map},
                                               {"Fire", DamageCause::Fire}});
    registry.Enum<KillType>("KillType", {{"Firts", KillType::Firts},
                                         {"Double", KillType::Double},
                                         {"Multi", KillType::Multi},
                                         {"Rambo", KillType::Rambo},
                                         {"Fantastic", KillType::Fantastic},
                                         {"Unbelievable", KillType::Unbelievable},
                                         {"Boss", KillType::Boss},
                                         {"HeatShot", KillType::HeatShot}});
    // AlredyShow is not registered: it is state of the running game, not something content sets.
    registry.Struct<kx_KillInfo>("kx_KillInfo")
        .Field("KillName", &kx_KillInfo::KillName)
        .Field("m_Type", &kx_KillInfo::m_Type)
        .Field("KillLogo", &kx_KillInfo::KillLogo)
        .Field("KillClip", &kx_KillInfo::KillClip)
        .Field("TimeToShow", &kx_KillInfo::TimeToShow);
    // Actor is left out as well, so a DamageData read through the registry names its source by
    // From and Cause only.
    registry.Struct<DamageData>("DamageData")
        .Field("Damage", &DamageData::Damage)
        .Field("From", &DamageData::From)
        .Field("Cause", &DamageData::Cause)
        .Field("Direction", &DamageData::Direction)
        .Field("isHeadShot", &DamageData::isHeadShot)
        .Field("GunID", &DamageData::GunID);
}
