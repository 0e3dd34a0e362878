// How long a Google sign-in begun in this page waits for its callback. Tokens that arrive in an
// address are taken only as the answer to such a sign-in, so the wait is short and answered once:
// a link crafted later cannot sign the user into somebody else's account. Pure.

/** A sign-in not answered within this time is no longer awaited. */
export const SIGN_IN_WAIT_MS = 10 * 60 * 1000;

export interface SignInWait {
  /** The browser was opened for a sign-in now. */
  begin(): void;
  /** A session arrived: nothing is awaited any more. */
  end(): void;
  /** Whether a sign-in awaits its callback now; the wait ends with this call, one callback per sign-in. */
  take(): boolean;
}

export function signInWait(now: () => number = Date.now): SignInWait {
  let since: number | null = null;
  return {
    begin: () => {
      since = now();
    },
    end: () => {
      since = null;
    },
    take: () => {
      const awaited = since !== null && now() - since < SIGN_IN_WAIT_MS;
      since = null;
      return awaited;
    },
  };
}
