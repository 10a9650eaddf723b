#pragma once
// The page's localStorage, written by the web store and the replay shelf alike.

extern "C" {
/// Stores `value` under `key`, or removes `key` when `value` is null.
/// 1 written, 0 refused (quota full), -1 no localStorage.
int orvex_ls_set(const char* key, const char* value);
}
