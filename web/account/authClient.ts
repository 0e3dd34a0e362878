// The sign-in client of the cloud service, one per page. Its session lives in the page's local
// storage under the client's own key, so both windows share it and it survives restarts; the
// client refreshes the access token itself and keeps the PKCE verifier in the same storage until
// the code is exchanged. It never reads a session from the page's own address.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { appSettings } from "../shell/appSettings";

export type AuthClient = SupabaseClient["auth"];

let client: AuthClient | null = null;

function createAuthClient(): AuthClient {
  const { cloudBase, anonKey } = appSettings();
  return createClient(cloudBase, anonKey, {
    auth: {
      persistSession: true,
      autoRefreshToken: true,
      flowType: "pkce",
      detectSessionInUrl: false,
      storage: window.localStorage,
    },
  }).auth;
}

/** The page's sign-in client, made on first use. */
export function authClient(): AuthClient {
  client ??= createAuthClient();
  return client;
}

/** Replaces the page's client (tests); null makes a fresh one on next use. */
export function setAuthClient(next: AuthClient | null): void {
  client = next;
}
