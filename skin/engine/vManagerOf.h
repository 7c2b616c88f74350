#pragma once
// The skin manager behind a control's skin data, reached through whatever holds that data; null
// wherever a link of the chain is missing.
//
// Threads: the user-interface thread.

class TvSkinManager;
class TvCommonData;
class TvSkinProvider;
class TvnMainWnd;

TvSkinManager* managerOf(const TvCommonData* data);
TvSkinManager* managerOf(const TvSkinProvider* provider);
// The adapter must exist; its skin data may be missing.
TvSkinManager* managerOf(const TvnMainWnd* adapter);
