#include "windows.h"

#include "frmmain.h"
#include "wiring.h"

#include <QPointer>

#if defined(SORVI_HAVE_SIGHTINGS) && __has_include("sightings/frmsight.h") && __has_include("sightings/findrecord.h") && __has_include("sightings/frmfind.h")
#define SORVI_WIRE_SIGHTINGS 1
#include "sightings/findrecord.h"
#include "sightings/frmfind.h"  // FrmSight::chooser() needs the complete type
#include "sightings/frmsight.h"
#endif
#if defined(SORVI_HAVE_LISTS) && __has_include("lists/frmname.h") && __has_include("lists/frmregionlist.h")
#define SORVI_WIRE_LISTS 1
#include "lists/frmname.h"
#include "lists/frmregionlist.h"
#endif

namespace {

class AppWindows : public WindowFactory {
public:
    QWidget* create(AppWindow which, FrmMain& main) override
    {
        [[maybe_unused]] QPointer<FrmMain> frame(&main);
        switch (which) {
#ifdef SORVI_WIRE_SIGHTINGS
        case AppWindow::Sight: {
            auto* sight = new FrmSight;
            sight->setItemsMenu(main.itemsMenu());
            return sight;
        }
        case AppWindow::FindRecord:
            return new FrmFindRecord([frame]() -> BoundView* {
                auto* sight = frame ? sightWindow(frame->openWindow(AppWindow::Sight)) : nullptr;
                return sight ? &sight->view() : nullptr;
            });
#endif
        case AppWindow::EditList:
            return newEditListWindow();
#ifdef SORVI_WIRE_LISTS
        case AppWindow::Sites: return regionList(RegionList::Site, frame);
        case AppWindow::Counties: return regionList(RegionList::County, frame);
        case AppWindow::States: return regionList(RegionList::State, frame);
        case AppWindow::Countries: return regionList(RegionList::Country, frame);
        case AppWindow::Names:
            return new FrmName;
#endif
        case AppWindow::Life:
            return newLifeWindow();
        case AppWindow::Summary:
            return newSummaryWindow();
        default:
            return nullptr;
        }
    }

    void restoreFields([[maybe_unused]] QWidget* window) override
    {
#ifdef SORVI_WIRE_SIGHTINGS
        if (FrmSight* sight = sightWindow(window))
            sight->restoreFields();
#endif
    }

    void clearFilter([[maybe_unused]] QWidget* window) override
    {
#ifdef SORVI_WIRE_SIGHTINGS
        if (FrmSight* sight = sightWindow(window))
            sight->clearFilter();
#endif
    }

private:
#ifdef SORVI_WIRE_SIGHTINGS
    static FrmSight* sightWindow(QWidget* window) { return qobject_cast<FrmSight*>(window); }
#endif
#ifdef SORVI_WIRE_LISTS
    // A region list refills the pick lists of the sighting window open when it closes.
    static QWidget* regionList(RegionList list, QPointer<FrmMain> frame)
    {
        auto* window = new FrmRegionList(list);
        window->setPickListTarget([frame]() -> PickListTarget* {
#ifdef SORVI_WIRE_SIGHTINGS
            if (frame)
                return sightWindow(frame->openWindow(AppWindow::Sight));
#endif
            return nullptr;
        });
        return window;
    }
#endif
};

} // namespace

std::unique_ptr<WindowFactory> makeAppWindows()
{
    return std::make_unique<AppWindows>();
}
