/*
 * The provider and adapter overloads pass their skin data to the first one, whose null test covers
 * missing data for all three.
 */
#include "skin/engine/vManagerOf.h"

#include "skin/adapters/vnSBUtils.h"
#include "skin/engine/vCommonData.h"
#include "skin/forms/vSkinProvider.h"

TvSkinManager* managerOf(const TvCommonData* data) { return data ? data->GetSkinManager() : nullptr; }

TvSkinManager* managerOf(const TvSkinProvider* provider) { return provider ? managerOf(provider->SkinData()) : nullptr; }

TvSkinManager* managerOf(const TvnMainWnd* adapter) { return managerOf(adapter->FSkinData); }
