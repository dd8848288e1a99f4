/*
 * Creates clients through the installed hook; a null hook is reported.
 */
#include "os/tcp_client.h"

int TCP_Client::block_timeout_msec = TCP_Client::BLOCK_TIMEOUT_MSEC_DEFAULT;

TCP_Client::CreateFunc TCP_Client::create_func = nullptr;

TCP_Client *TCP_Client::create() {
	FAIL_IF_V(!create_func, 0);
	return create_func();
}
