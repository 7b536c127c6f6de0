#pragma once

#include "tool/TBaseFrame.h"

#include <memory>

namespace Ui {
class TPageOptions;
}

// The connection settings of the user (service host, automatic connection, heartbeat) and how
// Tarnwick starts with the system. Edits only: OK or Apply applies.
class TPageOptions : public TBaseFrame
{
    Q_OBJECT
public:
    TPageOptions(IPageNavigator &navigator, QWidget *parent);
    ~TPageOptions() override;

    void SetPageEnabled(bool value) override;
    void Refresh() override;

    // Track bar position for a stored heartbeat period; -1 for a value the bar cannot show.
    static int SpeedPosition(qint32 heartBeat);
    static qint32 HeartBeatOf(int position);

    Ui::TPageOptions &Form() const { return *ui; }

private:
    void OptionsChanged();
    void chkAutoRunClick();

    std::unique_ptr<Ui::TPageOptions> ui;
    bool FPageEnabled = true;
};
