// Root state of the sign-in: the session as the sign-in client reports it, the sign-in dialog
// and the contact form's flags, and the sign-in gate. The root reports every change of the
// session's access token to the shell.
import type { SliceCreator } from "../shell/store";

export interface AuthUser {
  email?: string;
  user_metadata?: { avatar_url?: unknown; full_name?: unknown; name?: unknown };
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
  /** The sign-in dialog is open. */
  showLoginModal: boolean;
  /** The contact form is open (opened from the settings dialog). */
  showContact: boolean;
  setAuth(auth: AuthState): void;
  setShowLoginModal(open: boolean): void;
  setShowContact(open: boolean): void;
  /**
   * The sign-in gate: true when a session exists; otherwise opens the sign-in dialog and answers
   * false. It reads the store's latest session, never one a caller saw when it was drawn.
   */
  ensureSignedIn(): boolean;
}

export const createAuthSlice: SliceCreator<AuthSlice> = (set, get) => ({
  auth: { loading: true, session: null, user: null },
  showLoginModal: false,
  showContact: false,
  setAuth: (auth) => set(auth.session ? { auth, showLoginModal: false } : { auth }),
  setShowLoginModal: (showLoginModal) => set({ showLoginModal }),
  setShowContact: (showContact) => set({ showContact }),
  ensureSignedIn: () => {
    if (get().auth.session) return true;
    set({ showLoginModal: true });
    return false;
  },
});
