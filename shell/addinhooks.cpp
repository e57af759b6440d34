#include "shell/addinhooks.h"

MainWindowAddinHooks& AddinHooks()
{
    static MainWindowAddinHooks hooks;
    return hooks;
}
