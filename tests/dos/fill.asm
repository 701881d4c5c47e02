; A .COM that fills the screen (mode 13h) with colour 2, green (00AA00),
; waits for a key and ends with 0: what the window tests look for.
org 100h
        mov ax, 13h
        int 10h
        mov ax, 0A000h
        mov es, ax
        xor di, di
        mov cx, 32000
        mov ax, 0202h
        rep stosw
        xor ah, ah
        int 16h
        mov ax, 3
        int 10h
        mov ax, 4C00h
        int 21h
