/*
 * Checks how the version text stored by the last run sets the session flag for runs older than
 * 2021.
 */
#include "shell/UnitCV100Win.h"

#include "foundation/Registry.h"
#include "foundation/SettingsEnv.h"

namespace
{

class PreviousVersion : public SettingsEnv
{
};

TEST_F(PreviousVersion, VersionOfTheLastRunComparedByteWiseWith2021)
{
    struct Case {
        const char* stored; // nullptr: no value
        bool before2021;
    };
    // Compared as bytes, "10.2" counts as older because '1' sorts before '2', "3.1.4" does not,
    // and "202" is older as a shorter prefix of "2021".
    const Case cases[] = {
        {"2019.4.1", true}, {"2020", true}, {"2021.0", false}, {"3.1.4", false}, {"10.2", true}, {"202", true},
    };
    for (const Case& c : cases) {
        // The flag starts at the opposite of the expected value, so a call that leaves it alone
        // fails the case.
        shellSession().PreviousVersionBefore2021 = !c.before2021;
        ASSERT_TRUE(regWriteString(false, kRegVersion, c.stored));
        ReadPreviousVersionFlag();
        EXPECT_EQ(shellSession().PreviousVersionBefore2021, c.before2021) << c.stored;
    }
    // Without the value the flag keeps what it had.
    ASSERT_TRUE(regDeleteValue(false, kRegVersion));
    for (const bool before : {true, false}) {
        shellSession().PreviousVersionBefore2021 = before;
        ReadPreviousVersionFlag();
        EXPECT_EQ(shellSession().PreviousVersionBefore2021, before);
    }
}

} // namespace
