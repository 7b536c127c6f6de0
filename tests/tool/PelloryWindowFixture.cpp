/*
 * Surrounds a test with Pellory's texts and a running rig, and builds state, watch and window in
 * that order when the test asks for them. Tests that need an account make it active first, then
 * wait until the window's ticks have loaded it.
 */
#include "tests/tool/PelloryWindowFixture.h"

#include "common/Common.h"
#include "controls/TMessageBox.h"
#include "controls/TPicBtn.h"
#include "tests/automation/Waiting.h"

#include <QTest>

void PelloryWindowFixture::SetUp()
{
    FPreviousTable = InstallPelloryText();
    TMessageBox::TakeShown();
    Rig.Start();
}

void PelloryWindowFixture::TearDown()
{
    // The window and the watch were both built on the state, so they go before it, and the rig
    // they talk to stops last.
    Window.reset();
    Watch.reset();
    State.reset();
    Rig.Stop();
    InstallStringTable(FPreviousTable);
    TMessageBox::TakeShown();
}

void PelloryWindowFixture::OpenWindow()
{
    State = Rig.Connect();
    Watch = Rig.Watch(*State);
    Window = std::make_unique<TCnfgMain>(*State);
    Window->SetBeep([this] { ++Beeps; });
    Window->show();
}

void PelloryWindowFixture::ActiveAccountInWindow()
{
    Rig.MakeAccountActive();
    OpenWindow();
    ASSERT_TRUE(WaitFor([&] { return State->HasUserInfo(); }, FewTicksMs));
}

void PelloryWindowFixture::OpenWindowOnEditedAccount(
    const std::function<void(const TXMLUserInfoType &)> &edit)
{
    Rig.MakeAccountActive();
    Rig.EditUserInfo(edit);
    OpenWindow();
    ASSERT_TRUE(WaitFor([&] { return State->HasUserInfo(); }, FewTicksMs));
    // Starts the test with a clean mark, so a later Modified comes from the window.
    State->UserInfoFragment().SetModified(false);
}

TPicBtn *PelloryWindowFixture::Button(const char *name) const
{
    return Window->findChild<TPicBtn *>(QString::fromLatin1(name));
}

void PelloryWindowFixture::Click(QWidget *control)
{
    QTest::mouseClick(control, Qt::LeftButton);
}

QString PelloryWindowFixture::Text(PelloryText::Id id)
{
    return LoadResText(quint16(id));
}
