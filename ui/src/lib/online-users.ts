import { useEffect } from "react";
import { create } from "zustand";
import { listen } from "@/shell";
import { dispatchMessage, isObject, textField, WEBSOCKET_MESSAGE_EVENT, type MessageData } from "./realtime";

// Who is online, as the server's presence messages tell it. The list outlives a disconnect: the
// next presence list replaces it. The server sends its list once, as the channel opens, which is
// often before the header is on screen: the window follows presence from its start.

export interface OnlineUser {
  user_id: string;
  username: string;
  nama: string;
}

/** The list after a presence list: its entries, the name falling back to the user name. */
export function presenceList(data: MessageData): OnlineUser[] {
  const users = Array.isArray(data.users) ? data.users : [];
  const out: OnlineUser[] = [];
  for (const u of users) {
    if (!isObject(u)) continue;
    const user_id = textField(u, "user_id", "userId");
    if (!user_id) continue;
    const username = textField(u, "username") ?? "";
    out.push({ user_id, username, nama: textField(u, "nama") ?? username });
  }
  return out;
}

/** The list after one user came online: appended once. */
export function userOnline(list: OnlineUser[], data: MessageData): OnlineUser[] {
  const user_id = textField(data, "user_id", "userId");
  if (!user_id || list.some((u) => u.user_id === user_id)) return list;
  const username = textField(data, "username") ?? user_id;
  return [...list, { user_id, username, nama: textField(data, "nama") ?? username }];
}

/** The list after one user went offline: every entry of that user removed. */
export function userOffline(list: OnlineUser[], data: MessageData): OnlineUser[] {
  const user_id = textField(data, "user_id", "userId");
  if (!user_id) return list;
  const rest = list.filter((u) => u.user_id !== user_id);
  return rest.length === list.length ? list : rest;
}

/** How an entry reads in the header's list. */
export function onlineUserLabel(u: OnlineUser, myId: string | undefined): string {
  if (myId && u.user_id === myId) return "Anda";
  return u.nama || u.username || u.user_id;
}

const usePresence = create<{ users: OnlineUser[] }>(() => ({ users: [] }));

let tracking = false;

/** Starts following the presence messages for the window's life; called once at start. */
export function trackPresence(): void {
  if (tracking) return;
  tracking = true;
  const set = (f: (l: OnlineUser[]) => OnlineUser[]) => usePresence.setState((s) => ({ users: f(s.users) }));
  listen<unknown>(WEBSOCKET_MESSAGE_EVENT, (e) =>
    dispatchMessage(e.payload, {
      onUserPresenceList: (d) => set(() => presenceList(d)),
      onUserOnline: (d) => set((l) => userOnline(l, d)),
      onUserOffline: (d) => set((l) => userOffline(l, d)),
    }),
  ).catch(() => {
    tracking = false;
  });
}

export function useOnlineUsers(): { onlineUsers: OnlineUser[] } {
  useEffect(trackPresence, []);
  return { onlineUsers: usePresence((s) => s.users) };
}
