// A conform module that includes only its own area and the areas below it.
#include "app/conform/passOpen.h"
#include "app/ground/mainSettings.h"
#include "app/log/comLog.h"
#include "host/hostElm.h"
