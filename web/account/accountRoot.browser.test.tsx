import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AuthChangeEvent, Session } from "@supabase/supabase-js";
import { userEvent } from "vitest/browser";
import { setTransport } from "../shell/bridge";
import { I18nProvider } from "../shell/I18nContext";
import { AppStoreProvider, createAppStore, type AppStore } from "../shell/store";
import { FakeTransport } from "../testing/fakeTransport";
import { render, settle, unmountAll } from "../testing/render";
import { AccountButtonSlot } from "./AccountButtonSlot";
import { AccountDialogs } from "./AccountDialogs";
import { setAuthClient, type AuthClient } from "./authClient";
import { useAccountRoot } from "./useAccountRoot";

let transport: FakeTransport;
let store: AppStore;
let emit: (event: AuthChangeEvent, session: Session | null) => void;
let signOutError: Error | null;

function Root() {
  useAccountRoot();
  return (
    <>
      <AccountButtonSlot />
      <AccountDialogs />
    </>
  );
}

beforeEach(async () => {
  transport = new FakeTransport();
  setTransport(transport);
  signOutError = null;
  setAuthClient({
    getSession: async () => ({ data: { session: null }, error: null }),
    onAuthStateChange: (fn: typeof emit) => {
      emit = fn;
      return { data: { subscription: { unsubscribe: () => {} } } };
    },
    signOut: async () => ({ error: signOutError }),
  } as unknown as AuthClient);
  store = createAppStore();
  await render(
    <AppStoreProvider store={store}>
      <I18nProvider uiLang="KO" setUiLang={() => {}}>
        <Root />
      </I18nProvider>
    </AppStoreProvider>,
  );
  await settle();
});

afterEach(async () => {
  await unmountAll();
  setAuthClient(null);
  vi.restoreAllMocks();
});

const q = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`);
const signedIn = { access_token: "tok-1", user: { email: "kim@example.com", user_metadata: { full_name: "Kim" } } } as unknown as Session;

describe("the root's sign-in duties", () => {
  it("the gate opens the dialog, counted as open, and a session closes it", async () => {
    // First in this file: the page's one listener for deep links is installed by this mount.
    expect(transport.callsOf("shell:event.listen")).toEqual([{ event: "deep-link://new-url" }]);
    expect(transport.listeners.get("deep-link://new-url")?.size).toBe(1);
    expect(store.getState().auth.loading).toBe(false);
    let answer: boolean | undefined;
    await settle(() => {
      answer = store.getState().ensureSignedIn();
    });
    expect(answer).toBe(false);
    expect(q("login-screen")).not.toBeNull();
    expect(transport.callsOf("set_modal_open")).toEqual([{ open: true }]);

    await settle(() => emit("SIGNED_IN", signedIn));
    expect(q("login-screen")).toBeNull();
    expect(transport.callsOf("set_modal_open")).toEqual([{ open: true }, { open: false }]);
    expect(store.getState().ensureSignedIn()).toBe(true);
    expect(q("account-name")!.textContent).toBe("Kim");
  });

  it("a sign-out failure is written after [signOut] and nothing else happens", async () => {
    await settle(() => emit("SIGNED_IN", signedIn));
    signOutError = new Error("network down");
    const errors: unknown[][] = [];
    vi.spyOn(console, "error").mockImplementation((...parts: unknown[]) => void errors.push(parts));
    await settle(() => userEvent.click(q("account-button")!));
    await settle(() => userEvent.click(q("sign-out")!));
    await settle();
    expect(errors).toEqual([["[signOut]", signOutError]]);
    expect(q("account-menu")).toBeNull();
    expect(store.getState().auth.session?.access_token).toBe("tok-1");
  });
});
