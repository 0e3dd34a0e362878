// The sign-in state {loading, session, user}, following the client's reports (also those made
// in the other window, through the client's cross-window notice).
import { useEffect, useState } from "react";
import type { Session } from "@supabase/supabase-js";
import { authClient, type AuthClient } from "./authClient";
import type { AuthSession, AuthState } from "./authSlice";

export function toAuthState(session: Session | null): AuthState {
  const mine: AuthSession | null = session ? { access_token: session.access_token, user: session.user ?? null } : null;
  return { loading: false, session: mine, user: mine?.user ?? null };
}

/** Follows the client: the stored session first, then every change it reports. */
export function followAuth(client: AuthClient, onChange: (state: AuthState) => void): () => void {
  let alive = true;
  client.getSession().then(
    ({ data, error }) => {
      if (alive) onChange(error ? toAuthState(null) : toAuthState(data.session));
    },
    () => {
      if (alive) onChange(toAuthState(null));
    },
  );
  const { data } = client.onAuthStateChange((_event, session) => {
    if (alive) onChange(toAuthState(session));
  });
  return () => {
    alive = false;
    data.subscription.unsubscribe();
  };
}

export function useAuth(client: () => AuthClient = authClient): AuthState {
  const [state, setState] = useState<AuthState>({ loading: true, session: null, user: null });
  useEffect(() => {
    let stop = () => {};
    try {
      stop = followAuth(client(), setState);
    } catch (e) {
      console.error("[Auth] sign-in client unavailable:", e instanceof Error ? e.message : String(e));
      setState(toAuthState(null));
    }
    return () => stop();
  }, [client]);
  return state;
}
