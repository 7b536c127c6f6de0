/*
 * Loads small application profiles from XML text written to a file and checks the values read
 * through the typed wrappers.
 */
#include "common/profile/AppProfile.h"
#include "common/QuillonError.h"
#include "tests/profile/ProfileFixture.h"

namespace {

class AppProfileTest : public ProfileFixture
{
protected:
    // The argument goes between the Hosts tags as raw XML, so a test can pass elements, comments
    // or nothing.
    TXMLApplicationType Load(const QByteArray &hosts)
    {
        return LoadApplication(
            WriteFile(QStringLiteral("AppProfile.xml"),
                      "<?xml version=\"1.0\"?>\n<Application>\n  <Language>2052</Language>\n"
                      "  <Version>1.0.3</Version>\n  <Hosts>" +
                          hosts +
                          "</Hosts>\n  <NetState><Host>127.0.0.1</Host><Port>80</Port>"
                          "<Interval>30</Interval></NetState>\n  <CnfgApp>pellory</CnfgApp>\n"
                          "</Application>\n"));
    }
};

TEST_F(AppProfileTest, ReadsSettingsHostsAndProbe)
{
    const TXMLApplicationType application =
        Load("<Host>a.example.net</Host><!-- spare --><Host>b.example.net</Host>");
    EXPECT_EQ(application.Language(), 2052);
    EXPECT_EQ(application.Version(), QStringLiteral("1.0.3"));
    EXPECT_EQ(application.CnfgApp(), QStringLiteral("pellory"));
    // The comment between the two elements is not an item, so b.example.net has index 1.
    ASSERT_EQ(application.Hosts().Count(), 2);
    EXPECT_EQ(application.Hosts()[1], QStringLiteral("b.example.net"));
    const TXMLNetStateType probe = application.NetState();
    EXPECT_EQ(probe.Host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(probe.Port(), 80);
    EXPECT_EQ(probe.Interval(), 30);
}

TEST_F(AppProfileTest, NoHostIsAnErrorAtTheFirstIndex)
{
    // The macro covers the load as well; the index in the expected text ties the error to Item.
    EXPECT_QUILLON_ERROR(Load("").Hosts().Item(0), QStringLiteral("Hosts has no item at index 0"));
}

} // namespace
