// Sign-in through the external browser: the Google sign-in address built by the client, the
// sign-out, auth errors as a page event, and the callback listener for deep links.
import { onDeepLink, openUrl } from "../shell/bridge";
import { appSettings } from "../shell/appSettings";
import { authClient } from "./authClient";
import { handleCallbackUrls, maskCallbackUrl, type CallbackDeps } from "./authCallback";
import { signInWait } from "./signInWait";

export const AUTH_ERROR_EVENT = "qorvel:auth-error";

// From the moment this page opened the browser for a Google sign-in until a session arrives, one
// callback comes or the wait runs out.
const googleSignIn = signInWait();

/** Called when a session arrives: no sign-in of this page is awaited any more. */
export function noteSessionArrived(): void {
  googleSignIn.end();
}

/** The success page of the website that the cloud service sends the browser to. */
export function signInRedirectTarget(website: string): string {
  return `${website.replace(/\/+$/, "")}/auth/success`;
}

export async function signInWithGoogle(): Promise<void> {
  const { data, error } = await authClient().signInWithOAuth({
    provider: "google",
    options: { redirectTo: signInRedirectTarget(appSettings().website), skipBrowserRedirect: true },
  });
  if (error) throw error;
  if (!data?.url) throw new Error("OAuth URL not returned");
  await openUrl(data.url);
  googleSignIn.begin();
}

export async function signOut(): Promise<void> {
  const { error } = await authClient().signOut();
  if (error) throw error;
}

export function emitAuthError(text: string): void {
  console.error("[Auth]", text);
  try {
    window.dispatchEvent(new CustomEvent(AUTH_ERROR_EVENT, { detail: text }));
  } catch {
    // no event: the console has it
  }
}

function callbackDeps(): CallbackDeps {
  return {
    exchangeCodeForSession: async (code) => {
      const { data, error } = await authClient().exchangeCodeForSession(code);
      return { error, email: data?.user?.email ?? data?.session?.user?.email ?? null };
    },
    setSession: (tokens) => authClient().setSession(tokens),
    takeSignInWait: () => googleSignIn.take(),
    report: emitAuthError,
    log: (...parts) => console.log(...parts),
  };
}

/** Installs the deep-link listener that handles sign-in callbacks; resolves once it is in place. */
export async function registerAuthCallback(deps: CallbackDeps = callbackDeps()): Promise<void> {
  await onDeepLink((urls) => {
    console.log("[Auth] deep link received:", urls.map(maskCallbackUrl));
    void handleCallbackUrls(urls, deps);
  });
}
