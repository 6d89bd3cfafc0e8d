#pragma once
// A link to a screen's controller that belongs to another part of the game (the main menu's
// MainMenuController, the circuit selection's LevelSelection): the single component of that
// registered type in the scene, whose screen operations are called by their registered names,
// as the scene's buttons call them. So the ad hooks sit between a button and its operation
// without depending on that part's code.
#include <string>
#include <string_view>

#include "platform/core/Component.h"

namespace racer {

class ScreenLink {
public:
    explicit ScreenLink(std::string typeName) : typeName(std::move(typeName)) {}

    /// Finds the first component of the type in the owner's scene (null if none).
    void Find(const Component& owner);
    Component* Get() const { return component; }
    explicit operator bool() const { return component != nullptr; }
    /// Calls a screen operation; false, with one log line naming `who`, if the link or the
    /// operation is missing.
    bool Call(std::string_view operation, const Component& who, std::string_view hook) const;

private:
    std::string typeName;
    Component* component = nullptr;
};

}  // namespace racer
