#pragma once
// Every key of the saved-state store, and the defaults its readers pass. Each key is always
// written and read with the one type noted beside it. Keys are upper camel case except
// "musicPlaying" and "soundPlaying", which older saves already use.
#include <array>
#include <string>
#include <string_view>

namespace racer {

// Wallet and cars.
constexpr std::string_view kCreditsTotal = "CreditsTotal";          ///< int: the player's credits
constexpr std::string_view kCarsInPossession = "CarsInPossession";  ///< int: number of cars owned
constexpr std::string_view kOwnedCarNumberPrefix = "OwnedCarNumber"; ///< int per car number: 1 owned, 0 not
constexpr std::string_view kActiveCar = "ActiveCar";                ///< int: car index (0-based) raced with
constexpr std::string_view kCurrentCar = "CurrentCar";              ///< int: read into the wallet; nothing writes it

// Circuits and records.
constexpr std::string_view kLevelChosen = "LevelChosen";                  ///< int: circuit number of the next race
constexpr std::string_view kBestLapTimePrefix = "BestLapTimeLevel";       ///< float per circuit: seconds, 0 = none
constexpr std::string_view kBestRaceTimePrefix = "BestRaceTimeLevel";     ///< float per circuit: seconds, 0 = none
constexpr std::string_view kDifficultyIncrease = "DifficultyIncrease";    ///< float: m/s added to opponents' top speed

// Options.
constexpr std::string_view kQualitySettings = "QualitySettings";  ///< int: quality level 0 low, 1 medium, 2 high
constexpr std::string_view kControlsSelected = "ControlsSelected";  ///< int: 0 steering wheel, 1 arrow buttons
constexpr std::string_view kSoundStatus = "SoundStatus";          ///< int: 1 audio output running, 0 paused
constexpr std::string_view kMusicPlaying = "musicPlaying";        ///< int: 1 menu music object active, 0 not
constexpr std::string_view kSoundPlaying = "soundPlaying";        ///< int: 1 menu sound object active, 0 not

// Ad identifiers, written by the start-up scene and read by every ad component (strings).
constexpr std::string_view kGoogleAdsId = "GoogleAdsID";
constexpr std::string_view kGoogleInterstitial1 = "GoogleInterstitial1";
constexpr std::string_view kGoogleInterstitial2 = "GoogleInterstitial2";
constexpr std::string_view kFacebookAdsId = "FacebookAdsID";
constexpr std::string_view kFacebookInterstitial1 = "FacebookInterstitial1";
constexpr std::string_view kFacebookInterstitial2 = "FacebookInterstitial2";

/// The six ad identifier keys, in the order the start-up scene writes them.
constexpr std::array<std::string_view, 6> kAdIdentifierKeys = {
    kGoogleAdsId,    kGoogleInterstitial1,   kGoogleInterstitial2,
    kFacebookAdsId,  kFacebookInterstitial1, kFacebookInterstitial2,
};

// Defaults named at the reads. Reads not listed here pass no default (0, 0.0f or "").
constexpr int kDefaultCreditsTotal = 5000;     ///< `PlayerWealth`
constexpr int kDefaultCarsInPossession = 1;    ///< `PlayerWealth`
constexpr int kDefaultCurrentCar = 1;          ///< `PlayerWealth`
constexpr int kDefaultLevelChosen = 1;         ///< `RaceController`; `GameController` passes none
constexpr int kDefaultQualitySettings = 2;     ///< `GameController`
constexpr int kDefaultControlsSelected = 1;    ///< `GameController`; `OnScreenDisplay` passes its field
constexpr int kDefaultSoundStatus = 1;         ///< `GameController`
constexpr int kDefaultMusicPlaying = 1;        ///< `AudioController`'s field value at creation
constexpr int kDefaultSoundPlaying = 1;        ///< `AudioController`'s field value at creation
constexpr std::string_view kDefaultFacebookId = "00000";  ///< `Initialization`, all three Facebook keys

/// Car number 1 is owned from the start, whether or not its key exists.
constexpr int kFirstOwnedCarNumber = 1;
/// A stored best race time at or below this many seconds counts as no record when a
/// finished race is compared with it.
constexpr float kNoRaceRecordAtOrBelow = 1.0f;

/// "OwnedCarNumber" + the car number in decimal without leading zeros: 3 -> "OwnedCarNumber3".
inline std::string OwnedCarNumberKey(int carNumber) {
    return std::string(kOwnedCarNumberPrefix) + std::to_string(carNumber);
}
/// Best lap record key of a circuit number: 2 -> "BestLapTimeLevel2". No range check.
inline std::string BestLapTimeKey(int circuit) {
    return std::string(kBestLapTimePrefix) + std::to_string(circuit);
}
/// Best race record key of a circuit number: 2 -> "BestRaceTimeLevel2". No range check.
inline std::string BestRaceTimeKey(int circuit) {
    return std::string(kBestRaceTimePrefix) + std::to_string(circuit);
}

}  // namespace racer
