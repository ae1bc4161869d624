// Selfdesk: the self-service server, as a service or on the desktop.
#include "apps/selfdesk/selfdesk_program.h"

int main(int argc, char** argv) { return kalvex::selfdesk::RunSelfdesk(argc, argv); }
