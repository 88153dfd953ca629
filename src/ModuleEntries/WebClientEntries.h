#pragma once
// The web client module's entry, looked up by PZWebClientLoader: a new web
// client hearing the network reports on `center`.
class NotificationCenter;
class PZWebClient;

inline constexpr char kWebClientModule[] = "ravelo-webclient";

extern "C" {
PZWebClient* ravelo_webclient_create(NotificationCenter* center);
}
