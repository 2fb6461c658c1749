// Sending a final score to the online score server: one TCP connection carrying one scrambled
// record, nothing read back. The end screens start it on a worker thread so that no frame
// waits on the network.
#pragma once

#include "platform/winsock.h"

constexpr int SCORE_SETTING_SIZE = 1024;

// Deployment settings of the score service, read from [Score] in data/scoreserver.ini.
extern char g_ScoreServerHost[SCORE_SETTING_SIZE];
extern char g_ScoreServerAddress[SCORE_SETTING_SIZE];
extern char g_ScoreAccount[SCORE_SETTING_SIZE];
extern char g_ScorePassword[SCORE_SETTING_SIZE];
extern char g_ScoreGameId[SCORE_SETTING_SIZE];
extern int g_ScoreServerPort;
// How long a connect may wait (milliseconds).
extern int g_ScoreConnectTimeoutMs;

// Reads the settings (Host, Address, Account, Password, GameId, Port, Key); missing ones keep
// their defaults: no host, no address, "okkcum", no password, "vyln_ruvex", 4242, no key.
void LoadScoreSettings(const char* path = "data/scoreserver.ini");

// A host name or dotted address into an IPv4 address with the score port. False for a null or
// empty name, a name that does not resolve, and the addresses 0.0.0.0 and 255.255.255.255.
bool ResolveScoreServer(const char* name, winsock::sockaddr_in* address);
bool ResolveAddressWithPort(int port, const char* name, winsock::sockaddr_in* address);
// Resolves and connects with TCP_NODELAY in blocking mode; INVALID_SOCKET on failure.
winsock::SOCKET ConnectToScoreServer(const char* name);
// Sends until all are sent or a send fails; the count sent.
int SendAll(winsock::SOCKET s, const char* bytes, int length);

// Builds the record of g_Score and g_PlayerName and sends it, blocking. True when every byte
// left. Nothing is sent without a host or with a key that is not 7 printable characters (one
// stderr line for the key).
bool ScoreSubmitter();
// The same on a worker thread; returns at once. False when nothing was started.
bool StartScoreSubmission();
// Waits for the worker threads still sending, at most the connect time-out in all.
void FinishScoreSubmissions();
// How many records the worker threads sent in full since the start (tests read it).
int CompletedScoreSubmissions();

// The separate steps the game does not call.
bool StartNetwork();
void StopNetwork();
bool ConnectScoreServer();
bool SendToScoreServer(const char* bytes, int length);
void CloseScoreConnection();
