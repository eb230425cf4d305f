// The whole text-window toolkit of the offline programs in one include.
#pragma once

#include "offline/toolkit/answers.h"
#include "offline/toolkit/barmenu.h"
#include "offline/toolkit/basics.h"
#include "offline/toolkit/calendar.h"
#include "offline/toolkit/keycal.h"
#include "offline/toolkit/makewind.h"
#include "offline/toolkit/poplist.h"
#include "offline/toolkit/popmenu.h"
#include "offline/toolkit/query.h"
#include "offline/toolkit/scroll.h"
#include "offline/toolkit/setquad.h"
#include "offline/toolkit/wait.h"
#include "offline/toolkit/warning.h"
