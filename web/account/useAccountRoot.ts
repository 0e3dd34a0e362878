// The root's sign-in duties, run once per page in both windows: the callback listener, the
// session followed into the store (a session closes the sign-in dialog), and the dialog counted
// as open in the layout state while it is shown. The token goes to the shell from App.
import { useEffect } from "react";
import { useModalOpenReport } from "../live/useModalOpenReport";
import { useAppStore, useAppStoreApi } from "../shell/store";
import { noteSessionArrived, registerAuthCallback } from "./auth";
import { useAuth } from "./useAuth";

let callbackRegistered = false;

export function useAccountRoot(): void {
  const store = useAppStoreApi();
  const auth = useAuth();
  const showLoginModal = useAppStore((s) => s.showLoginModal);

  useEffect(() => {
    if (callbackRegistered) return;
    callbackRegistered = true;
    registerAuthCallback().catch((e: unknown) => console.error("[Auth] register failed:", e));
  }, []);

  useEffect(() => {
    if (auth.session) noteSessionArrived();
    store.getState().setAuth(auth);
  }, [auth, store]);

  useModalOpenReport(showLoginModal);
}
