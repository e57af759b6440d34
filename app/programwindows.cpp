/*
 * Gathers every module's registration of its named windows into one call that runs them one after
 * another: the shell's dialogs, the consignment, allocation, fines, add-in, log, reader, item and
 * information-centre windows.
 */
#include "app/programwindows.h"

#include "addins/liveupdate.h"
#include "consign/allocation/emailoption.h"
#include "consign/allocation/frmApplyManage.h"
#include "consign/allocation/frmFind.h"
#include "consign/allocation/frmFindManage.h"
#include "consign/allocation/frmReturnManage.h"
#include "consign/desk/frmConsign.h"
#include "fines/finewindows.h"
#include "infocenter/frmFeedbackManager.h"
#include "infocenter/frmHelp.h"
#include "infocenter/frmLastUpdating.h"
#include "infocenter/frmNewsManager.h"
#include "items/itemwindows.h"
#include "logstat/frmLogSearch.h"
#include "logstat/frmLogStat.h"
#include "readers/readerwindows.h"
#include "shell/shelldialogs.h"

void RegisterProgramWindows()
{
    RegisterShellDialogs();
    RegisterConsignDeskWindows();
    RegisterEmailOption();
    RegisterAllocationWindows();
    RegisterQueueWindows();
    RegisterReturnManageWindows();
    RegisterArrivalManagerWindows();
    RegisterFineWindows();
    RegisterAddins();
    // The log windows' two registrations are reached through the logstat namespace; every other
    // call here is a free function.
    logstat::RegisterLogSearchWindow();
    logstat::RegisterLogStatWindows();
    RegisterReaderWindows();
    RegisterReleaseNotesViewer();
    RegisterItemWindows();
    RegisterNewsManager();
    RegisterHelpViewer();
    RegisterFeedbackManager();
}
