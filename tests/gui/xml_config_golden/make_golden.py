#!/usr/bin/env python3
"""Writes the golden configuration files the writer is compared with.

The layout is spelled out here on its own, as the file's first writer
printed it, so that the test compares the program with an independent
account of the format. The values follow the scheme in
xml_config_format_test.cpp (GoldenSections). Run from this folder.
"""


def element(depth, name, text):
    return "    " * depth + "<%s>%s</%s>\n" % (name, text, name)


def group(depth, name, body):
    return "    " * depth + "<%s>\n" % name + body + "    " * depth + "</%s>\n" % name


DECL = '<?xml version="1.0" ?>\n'


def port_config():
    return group(0, "Port_config",
                 group(1, "ZOLT1", element(2, "Flow_control", "auto") + element(2, "Speed", "100Mbps"))
                 + group(1, "ZOLT2", element(2, "Flow_control", "force") + element(2, "Speed", "10Mbps"))
                 + group(1, "BaseTx", element(2, "Auto_negotiation", "false") + element(2, "Duplex_model", "full")
                         + element(2, "Flow_control", "auto") + element(2, "Speed", "100Mbps")))


def sniffing():
    return group(0, "Sniffing",
                 element(1, "Sniffing_on_port", "ZOLT2") + element(1, "ZOLT1", "TX only")
                 + element(1, "ZOLT2", "off") + element(1, "BaseTx", "RX only") + element(1, "USB", "TX and RX"))


def flag(b):
    return "true" if b else "false"


def vlan(entry_fields=True):
    ports = ["USB", "BaseTx", "ZOLT2", "ZOLT1"]
    matrix = ""
    for r, inp in enumerate(ports):
        matrix += group(2, inp + "_Input", "".join(
            element(3, out + "_Output", flag((r + c) % 2 == 0)) for c, out in enumerate(ports)))
    static = ""
    for r in range(32):
        names = ["Valid", "Fwd_ZOLT1", "Fwd_ZOLT2", "Fwd_100BTX", "Fwd_USB"]
        body = "".join(element(3, n, flag((r + i) % 3 == 0)) for i, n in enumerate(names))
        body += element(3, "MAC_Address", "02:00:00:00:00:%02X" % r if r % 4 == 0 else "")
        if entry_fields:
            # The entry's own Valid tick, its FID and Use FID, after the
            # first writer's six elements.
            body += element(3, "Entry_Valid", flag(r % 4 == 0))
            body += element(3, "FID", str(r + 3) if r % 8 == 0 else "")
            body += element(3, "Use_FID", flag(r % 8 == 0))
        static += group(2, "T%d" % (r + 1), body)
    table1 = ""
    for r, port in enumerate(["ZOLT1", "ZOLT2", "Ethernet_100BTX", "USB"]):
        body = element(3, "PVID", str(r + 1))
        body += "".join(element(3, n, flag((r + i) % 2 == 1))
                        for i, n in enumerate(["Insert_Tag", "Remove_Tag", "PVID_Filter", "VTable_Filter"]))
        table1 += group(2, port, body)
    table2 = ""
    for r in range(32):
        body = element(3, "Valid", flag(r < 3))
        body += element(3, "VID", str(100 + r) if r != 3 else "")
        body += element(3, "FID", str(r % 16))
        body += "".join(element(3, n, flag((r + i) % 2 == 0))
                        for i, n in enumerate(["ZOLT1", "ZOLT2", "ET_100BTX", "USB"]))
        table2 += group(2, "V%d" % r, body)
    return group(0, "VLAN",
                 group(1, "Port_Based_Vlan", matrix) + group(1, "Static_Mac", static)
                 + element(1, "Vlan_802.1Q", "true") + group(1, "Vlan_Tabelle1", table1)
                 + group(1, "Vlan_Tabelle2", table2))


def life_cycle():
    values = [("CANMode", "Listen only"), ("BaudRate", "Advanced settings"), ("PhaseSeg1", "5"),
              ("PhaseSeg2", "3"), ("BRP", "17"), ("SyncJump", "2"), ("UseLargerPhase1", "false"),
              ("UseLargerPhase2", "true"), ("UseMultipleBit", "true"), ("bWakeUpFilter", "false"),
              ("PropagationDelay", "4"), ("WakeupMode", "ETH_ON & CAN"), ("TrafficTime", "5000"),
              ("Ethernetwakeup", "20"), ("EthernetThreshold", ""), ("Traffic", "false"), ("Selective", "true"),
              ("StandardPuffer1", "true"), ("ExtendedPuffer1", "false"), ("Filter1", "7FF"),
              ("Filter2", "1A"), ("Mask", "<&>")]
    body = ""
    for name, text in values:
        text = text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
        body += element(1, name, text)
    return group(0, "LifeCycle", body)


with open("sniffing_only.xml", "w", newline="\n") as f:
    f.write(DECL + sniffing())
with open("all_sections.xml", "w", newline="\n") as f:
    f.write(DECL + port_config() + sniffing() + vlan() + life_cycle())
# A VLAN section as files written before the entry fields have it: six
# elements per static MAC row.
with open("vlan_six_mac_fields.xml", "w", newline="\n") as f:
    f.write(DECL + vlan(entry_fields=False))
