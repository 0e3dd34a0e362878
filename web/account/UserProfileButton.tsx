import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { LogIn, LogOut } from "lucide-react";
import { useModalOpenReport } from "../live/useModalOpenReport";
import { useTx } from "../shell/I18nContext";
import { signOut } from "./auth";
import type { AuthUser } from "./authSlice";
import { avatarUrl, displayName, initialOf } from "./displayName";

const signInClass =
  "flex h-full items-center gap-1.5 px-3 font-mono text-[11px] font-bold transition-colors hover:bg-[#00b7d7]/15";

/** The account button in the title bar: sign-in, or the user with a drop-down to sign out. */
export function UserProfileButton({ user, onOpenLogin }: { user: AuthUser | null; onOpenLogin: () => void }) {
  const tx = useTx();
  const [open, setOpen] = useState(false);
  const [avatarFailed, setAvatarFailed] = useState(false);
  const [place, setPlace] = useState<{ top: number; right: number } | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const avatar = avatarUrl(user);

  useEffect(() => setAvatarFailed(false), [avatar]);

  // The layout state counts the open drop-down as a dialog. Every way the menu goes counts as
  // closing it, also a sign-out from the other window that takes the user away under it.
  const menuOpen = open && user !== null;
  useEffect(() => {
    if (user === null) setOpen(false);
  }, [user]);
  useModalOpenReport(menuOpen);

  useLayoutEffect(() => {
    if (!menuOpen || button.current === null) return;
    const r = button.current.getBoundingClientRect();
    setPlace({ top: r.bottom + 4, right: window.innerWidth - r.right });
  }, [menuOpen]);

  useEffect(() => {
    if (!menuOpen) return;
    const onPress = (e: MouseEvent) => {
      const target = e.target as Node | null;
      if (button.current?.contains(target) || menu.current?.contains(target)) return;
      setOpen(false);
    };
    window.addEventListener("mousedown", onPress, true);
    return () => window.removeEventListener("mousedown", onPress, true);
  }, [menuOpen]);

  if (user === null) {
    const label = tx("로그인", "Sign in", "ログイン");
    return (
      <button type="button" data-testid="sign-in-button" title={label} className={signInClass} style={{ color: "rgba(125,211,252,0.95)" }} onClick={onOpenLogin}>
        <LogIn size={13} />
        {label}
      </button>
    );
  }

  const name = displayName(user);
  const onSignOut = () => {
    setOpen(false);
    signOut().catch((e: unknown) => console.error("[signOut]", e));
  };

  return (
    <>
      <button
        ref={button}
        type="button"
        data-testid="account-button"
        title={user.email ?? ""}
        className="flex h-full items-center gap-2 px-3 transition-colors hover:bg-white/5"
        onClick={() => setOpen((o) => !o)}
      >
        {avatar !== null ? (
          !avatarFailed && (
            <img
              data-testid="account-avatar"
              src={avatar}
              alt=""
              referrerPolicy="no-referrer"
              className="h-[18px] w-[18px] rounded-full object-cover"
              onError={() => setAvatarFailed(true)}
            />
          )
        ) : (
          <span
            data-testid="account-initial"
            className="flex h-[18px] w-[18px] items-center justify-center rounded-full font-mono text-[10px] font-bold text-white"
            style={{ background: "linear-gradient(135deg, rgba(0,212,255,0.5), rgba(139,92,246,0.5))" }}
          >
            {initialOf(name)}
          </span>
        )}
        <span data-testid="account-name" className="max-w-[120px] truncate font-mono text-[11px] font-bold text-white/85">
          {name}
        </span>
      </button>
      {open &&
        place !== null &&
        createPortal(
          <div
            ref={menu}
            data-testid="account-menu"
            className="fixed rounded-[8px] py-1 shadow-2xl"
            style={{
              top: place.top,
              right: place.right,
              minWidth: 200,
              zIndex: 2147483647,
              background: "rgba(15,17,21,0.98)",
              border: "1px solid rgba(255,255,255,0.1)",
            }}
          >
            <div className="px-3 py-2">
              <div className="truncate font-mono text-[11px] font-bold text-white">{name}</div>
              {user.email && <div className="truncate text-[10px] text-white/45">{user.email}</div>}
            </div>
            <button
              type="button"
              data-testid="sign-out"
              className="flex w-full items-center gap-2 px-3 py-2 text-left text-[12px] text-white/80 transition-colors hover:bg-white/5"
              onClick={onSignOut}
            >
              <LogOut size={13} />
              {tx("로그아웃", "Sign out", "ログアウト")}
            </button>
          </div>,
          document.body,
        )}
    </>
  );
}
