// The community stand-in as steam_api.dll under Wine: a service run from a
// file keeps every change in it, one store after another.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "steam/SteamApi.h"
#include "steam/SteamStandIn.h"

namespace {

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(WindowsSteamStandIn, EveryStoreReplacesTheServiceFile)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "halvaron-steam-dll";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "community.txt";
    std::ofstream(path) << "user\t42\tMe\n"
                           "achievement\tsword\tBlade\tFind the sword\t0\t0\t0\n"
                           "achievement\tshop\tShopper\tBuy\t0\t0\t0\n";
    ASSERT_EQ(_putenv_s("HALVARON_COMMUNITY_FILE", path.string().c_str()), 0);
    SteamStandIn::reset();
    ASSERT_TRUE(SteamAPI_Init());
    ISteamUserStats& stats = *SteamInternal_ContextInit().SteamUserStats();
    EXPECT_EQ(SteamInternal_ContextInit().SteamUser()->GetSteamID(), 42u);

    SteamStandIn::setClock(1700000000);
    ASSERT_TRUE(stats.SetAchievement("sword"));
    ASSERT_TRUE(stats.StoreStats());
    EXPECT_NE(readText(path).find("achievement\tsword\tBlade\tFind the sword\t0\t1\t1700000000\n"), std::string::npos)
        << readText(path);
    // The second store replaces the file the first one wrote.
    SteamStandIn::setClock(1700000100);
    ASSERT_TRUE(stats.SetAchievement("shop"));
    ASSERT_TRUE(stats.StoreStats());
    EXPECT_NE(readText(path).find("achievement\tshop\tShopper\tBuy\t0\t1\t1700000100\n"), std::string::npos)
        << readText(path);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".new"));

    SteamStandIn::reset();
    _putenv_s("HALVARON_COMMUNITY_FILE", "");
    std::filesystem::remove_all(folder);
}

}  // namespace
