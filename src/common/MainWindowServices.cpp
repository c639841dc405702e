/*
 * BusyScope's constructor, end and destructor: end runs its closing steps once, guarded by
 * active_, so a later end or the destructor does nothing.
 */
#include "MainWindowServices.h"

BusyScope::BusyScope(MainWindowServices &main, Lights atStart) : main_(main)
{
    main_.showBusy();
    main_.setMainEnabled(false);
    if (atStart == SwitchLights)
        main_.BusyLights();
}

BusyScope::~BusyScope()
{
    if (active_)
        end(KeepLights);
}

void BusyScope::end(Lights atEnd)
{
    if (!active_)
        return;
    active_ = false;
    main_.closeBusy();
    main_.setMainEnabled(true);
    if (atEnd == SwitchLights)
        main_.ReadyLights();
}
