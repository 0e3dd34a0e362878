// Root state of the sign-in: the session as the sign-in client reports it. The root reports every
// change of its access token to the shell.
import type { SliceCreator } from "../shell/store";

export interface AuthUser {
  email?: string;
  user_metadata?: { avatar_url?: string; full_name?: string; name?: string };
}

export interface AuthSession {
  access_token: string;
  user: AuthUser | null;
}

export interface AuthState {
  loading: boolean;
  session: AuthSession | null;
  user: AuthUser | null;
}

export interface AuthSlice {
  auth: AuthState;
  setAuth(auth: AuthState): void;
}

export const createAuthSlice: SliceCreator<AuthSlice> = (set) => ({
  auth: { loading: true, session: null, user: null },
  setAuth: (auth) => set({ auth }),
});
